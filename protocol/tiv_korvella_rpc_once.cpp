/*
 * Makes the protocol's containers and structs known to Qt's meta-type system, so that they can
 * travel in QVariant and queued signals. once() triggers registerTypes() through a static, which
 * registers the types and then adds the iteration converters.
 */
#include "tiv_korvella_rpc_once.h"

#include "tiv/rpc/tiv_rpc_Exception.h"
#include "tiv_korvella_rpc_types.h"

#include <QMetaType>

namespace tiv {
namespace korvella {
namespace rpc {
namespace {

// Lets QVariant hand out the generic iteration views of the registered containers.
template<typename Container>
void ensureSequentialView()
{
    const int from = qMetaTypeId<Container>();
    const int to = qMetaTypeId<QtMetaTypePrivate::QSequentialIterableImpl>();
    // Qt may already have added this converter while registering the container, and registering a
    // second one for the same pair fails with a warning.
    if (!QMetaType::hasRegisteredConverterFunction(from, to))
        QMetaType::registerConverter<Container, QtMetaTypePrivate::QSequentialIterableImpl>(
            QtMetaTypePrivate::QSequentialIterableConvertFunctor<Container>());
}

template<typename Container>
void ensureAssociativeView()
{
    const int from = qMetaTypeId<Container>();
    const int to = qMetaTypeId<QtMetaTypePrivate::QAssociativeIterableImpl>();
    if (!QMetaType::hasRegisteredConverterFunction(from, to))
        QMetaType::registerConverter<Container, QtMetaTypePrivate::QAssociativeIterableImpl>(
            QtMetaTypePrivate::QAssociativeIterableConvertFunctor<Container>());
}

bool registerTypes()
{
    // The names must match the spelling used in signal and slot signatures, because queued
    // connections look argument types up by name.
    qRegisterMetaType<QVector<float>>("QVector<float>");
    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<resolutions_t>("resolutions_t");
    qRegisterMetaType<tiv::rpc::Exception>("tiv::rpc::Exception");
    qRegisterMetaType<GrapplerServoInfo>("tiv::korvella::rpc::GrapplerServoInfo");
    qRegisterMetaType<ProcessStatus>("tiv::korvella::rpc::ProcessStatus");
    qRegisterMetaType<ProcessOutput>("tiv::korvella::rpc::ProcessOutput");

    ensureSequentialView<QVector<float>>();
    ensureSequentialView<QVector<int>>();
    ensureAssociativeView<resolutions_t>();
    // The value carries no outcome; it only gives the static in once() something to be initialised
    // with.
    return true;
}

} // namespace

void once()
{
    // A function-local static is initialised exactly once; concurrent first callers wait for it.
    static const bool isInit = registerTypes();
    Q_UNUSED(isInit)
}

} // namespace rpc
} // namespace korvella
} // namespace tiv
