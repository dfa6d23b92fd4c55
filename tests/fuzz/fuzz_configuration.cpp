// The channel configuration's XML form against whatever a server may send in a configuration frame.
//
// Beyond "never crash": a configuration that loads keeps its own invariant (every name leads to a channel),
// and what it saves loads again into the same text, so a client can always read what a server wrote.
#include "tiv/rpc/tiv_rpc_configuration_Configuration.h"
#include "tiv/rpc/tiv_rpc_messages_Configuration.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using tiv::rpc::configuration::Configuration;

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &text)
{
    std::fprintf(stderr, "%s\ntext:\n%s\n", what, text.constData());
    std::abort();
}

void checkNamesLeadToChannels(const Configuration &configuration, const QByteArray &text)
{
    const QStringList names = configuration.names();
    for (const QString &name : names) {
        if (!configuration.contains(configuration.id(name)))
            fail("a name leads to no channel", text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    Configuration received;
    if (!tiv::rpc::messages::Configuration::decode(text, &received))
        return 0;
    checkNamesLeadToChannels(received, text);

    const QByteArray saved = received.save();
    Configuration reloaded;
    if (!reloaded.load(saved))
        fail("a loaded configuration saves a text that does not load", saved);
    if (reloaded.save() != saved)
        fail("a loaded configuration does not save the same text after a reload", saved);
    if (reloaded.ids() != received.ids())
        fail("a reload changes the channel ids", saved);
    return 0;
}
