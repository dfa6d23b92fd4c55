#!/usr/bin/env python3
"""Generates the robot protocol client's per-topic members, its publishers and the plain topic table.

usage: gen_client.py <topics.txt> <output directory>

Reads the topic table, the payload structure table beside it (structures.json: the fields that the
change signals carry) and the client's class header template (protocol/client/tiv_korvella_rpc_Client.h.in).
Writes into the output directory:
  tiv_korvella_rpc_Client.h               the class header with the per-topic declarations filled in
  tiv_korvella_rpc_Client_topics.cpp      enables, queries, receive handlers, twin adapters, lookup tables,
                                          publishers and dispatchers
  tiv_korvella_rpc_TopicCatalogue.h/.cpp  the topic table as plain data for C++
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_structures  # noqa: E402  (the structure table's own reader)

TEMPLATE = os.path.join(HERE, "..", "client", "tiv_korvella_rpc_Client.h.in")
STRUCTURE_HEADER = "tiv_korvella_rpc_structures.h"

PREFIX = "tiv_korvella_rpc_"
CLIENT_INFO = "tiv::rpc::ClientInfo"
ERROR_CODE = "tiv::rpc::ErrorCode"
INFO_PAYLOAD = "tiv::rpc::serialization::Primitive<tiv::rpc::ClientInfoSet>"
NUMBERED_SIGNAL = "json_message_with_data_changed"
NUMBERED_INFO_SIGNAL = "json_message_with_data_info_changed"

# Signal parameters of these types are passed by value, all others by const reference.
BY_VALUE = {"bool", "int", "unsigned int", "unsigned short", "float", "double"}
KINDS = {"plain", "permanent", "enqueued", "undeclared"}


class TableError(Exception):
    pass


# ---------------------------------------------------------------- reading the topic table

def expand_ranges(line):
    """Expands "{a..b}" into one line per number; every range on the line takes the same number."""
    ranges = set(re.findall(r"\{(\d+)\.\.(\d+)\}", line))
    if not ranges:
        return [line]
    if len(ranges) > 1:
        raise TableError("one line mixes different ranges: " + line)
    first, last = (int(n) for n in ranges.pop())
    return [re.sub(r"\{\d+\.\.\d+\}", str(n), line) for n in range(first, last + 1)]


def split_words(line):
    """Splits at blanks outside angle brackets, so "Primitive<unsigned int>" stays one word."""
    words, current, depth = [], "", 0
    for char in line + " ":
        depth += {"<": 1, ">": -1}.get(char, 0)
        if char.isspace() and depth == 0:
            if current:
                words.append(current)
            current = ""
        else:
            current += char
    if depth != 0:
        raise TableError("unbalanced angle brackets: " + line)
    return words


class Topic:
    def __init__(self, name, payload, kind, publisher, options):
        self.name = name
        self.wire = PREFIX + name
        self.payload = payload
        self.server_only = kind.endswith("+serveronly")
        self.kind = kind.replace("+serveronly", "")
        if self.kind not in KINDS:
            raise TableError("unknown kind %r of %s" % (kind, name))
        self.publisher = None if publisher == "-" else publisher
        self.arg_name = None
        self.with_publisher = False
        self.fields = None
        self.converted = {}
        self.declared = {}
        self.unnamed = set()
        self.numbered = False
        self.loglevel = False
        self.signals_only = False
        self.shm_parameter = None
        self.shm_size = 0
        self.param_name = None
        self.param_names = {}
        self.defaults = {}
        self.by_value = False
        self.app_name = []
        self.quiet = False
        self.failure_name = None
        for option in options:
            self._apply(option)
        self.number = int(name.rsplit("_", 1)[1]) if self.numbered else -1

    def _apply(self, option):
        key, _, value = option.partition("=")
        if key == "arg":
            self.arg_name = value
        elif key == "with-publisher":
            self.with_publisher = True
        elif key == "fields":
            self.fields = value.split(",")
        elif key == "as":
            field, cpp_type = value.split(":", 1)
            self.converted[field] = cpp_type
        elif key == "declare":
            field, cpp_type = value.split(":", 1)
            self.declared[field] = cpp_type
        elif key == "unnamed":
            self.unnamed.update(value.split(","))
        elif key == "numbered":
            self.numbered = True
        elif key == "loglevel":
            self.loglevel = True
        elif key == "signals-only":
            self.signals_only = True
        elif key == "shm":
            parameter, size = value.rsplit(":", 1)
            self.shm_parameter, self.shm_size = parameter, int(size)
        elif key == "param" and ":" in value:
            field, name = value.split(":", 1)
            self.param_names[field] = name
        elif key == "param":
            self.param_name = value
        elif key == "default":
            field, default = value.split(":", 1)
            self.defaults[field] = default
        elif key == "by-value":
            self.by_value = True
        elif key == "app-name":
            self.app_name.append(value)
        elif key == "quiet":
            self.quiet = True
        elif key == "failure":
            self.failure_name = value
        else:
            raise TableError("unknown option %r of %s" % (option, self.name))

    @property
    def declared_by_server(self):
        return self.kind != "undeclared"

    @property
    def received(self):
        """Whether the client subscribes to the topic (has enables, a handler and table entries)."""
        return self.declared_by_server and not self.signals_only


class Dispatcher:
    """A slot that forwards to the publisher of device 0 to 3 of a family; other numbers are refused."""

    def __init__(self, name, number_parameter, member_pattern, text):
        if "#" not in member_pattern:
            raise TableError("dispatcher %s: member %s has no '#'" % (name, member_pattern))
        self.name = name
        self.number_parameter = number_parameter
        self.members = [member_pattern.replace("#", str(n)) for n in range(4)]
        self.text = text


def table_lines(path):
    """The table's lines with their line numbers, blanks and comments skipped, "{a..b}" ranges not expanded."""
    with open(path, encoding="utf-8") as table:
        for number, raw in enumerate(table, 1):
            text = raw.strip()
            if text and not text.startswith("#"):
                yield number, text


def read_topics(path):
    topics, aliases, dispatchers = [], {}, []
    for number, text in table_lines(path):
        try:
            for line in expand_ranges(text):
                words = split_words(line)
                if words[0] == "topic" and len(words) >= 5:
                    topics.append(Topic(words[1], words[2], words[3], words[4], words[5:]))
                elif words[0] == "alias" and len(words) == 3:
                    aliases[int(words[1])] = words[2]
                elif words[0] == "dispatcher" and len(words) >= 4:
                    dispatchers.append(Dispatcher(words[1], words[2], words[3], " ".join(words[4:])))
                else:
                    raise TableError("cannot read: " + line)
        except (TableError, ValueError) as error:
            raise TableError("%s:%d: %s" % (path, number, error))
    names = [t.name for t in topics]
    duplicates = {n for n in names if names.count(n) > 1}
    if duplicates:
        raise TableError("topics listed twice: " + ", ".join(sorted(duplicates)))
    numbered = {t.number for t in topics if t.numbered}
    for number in aliases:
        if number not in numbered:
            raise TableError("alias for unknown numbered topic %d" % number)
    return topics, aliases, dispatchers


# ---------------------------------------------------------------- change signals

class Argument:
    """One argument of a change signal: declared type, parameter name and the expression passed."""

    def __init__(self, cpp_type, name, expression):
        self.cpp_type = cpp_type
        self.name = name
        self.expression = expression

    def declaration(self, with_name=True):
        passed = self.cpp_type if self.cpp_type in BY_VALUE else "const %s&" % self.cpp_type
        return "%s %s" % (passed, self.name) if with_name and self.name else passed


def payload_type(topic):
    """The C++ type of the payload object that the topic's listener decodes into."""
    if topic.payload == "none":
        return "tiv::rpc::serialization::Serializable"
    if topic.payload == "String":
        return "tiv::rpc::serialization::String"
    if topic.payload.startswith("Primitive<"):
        return "tiv::rpc::serialization::" + topic.payload
    return "::" + topic.payload


def structure_fields(topic, structures, named=()):
    """The value type of each field of the topic's payload structure, by name; every field in `named` must be one."""
    if topic.payload not in structures:
        raise TableError("%s: unknown payload structure %s" % (topic.name, topic.payload))
    fields = dict(structures[topic.payload])
    for field in named:
        if field not in fields:
            raise TableError("%s: %s has no field %s" % (topic.name, topic.payload, field))
    return fields


def field_arguments(topic, structures):
    order = topic.fields or [name for name, _ in structures.get(topic.payload, [])]
    fields = structure_fields(topic, structures,
                              list(order) + list(topic.converted) + list(topic.declared) + list(topic.unnamed))
    arguments = []
    for field in order:
        value = "data.%s->value" % field
        cpp_type = fields[field]
        if field in topic.converted:
            cpp_type = topic.converted[field]
            value = "%s(%s)" % (cpp_type, value)
        cpp_type = topic.declared.get(field, cpp_type)
        arguments.append(Argument(cpp_type, None if field in topic.unnamed else field, value))
    return arguments


def change_arguments(topic, structures):
    """The arguments of the topic's change signal, departures applied."""
    if topic.payload == "none":
        arguments = []
    elif topic.payload == "String":
        arguments = [Argument("QString", topic.arg_name, "data.value")]
    elif topic.payload.startswith("Primitive<"):
        arguments = [Argument(topic.payload[len("Primitive<"):-1], topic.arg_name, "data.value")]
    else:
        arguments = field_arguments(topic, structures)
    if topic.numbered:
        arguments.insert(0, Argument("int", "topic", str(topic.number)))
    if topic.with_publisher:
        arguments.append(Argument(CLIENT_INFO, None, "publisher"))
    return arguments


def change_signal(topic):
    return NUMBERED_SIGNAL if topic.numbered else topic.name + "_changed"


def signal_declarations(topics, structures):
    """Change signal and twin signal of every topic, the shared numbered signals last."""
    lines = []
    numbered = None
    for topic in topics:
        if not topic.declared_by_server:
            continue
        if topic.numbered:
            numbered = numbered or topic
            continue
        arguments = change_arguments(topic, structures)
        lines.append("void %s(%s);" % (change_signal(topic), ", ".join(a.declaration() for a in arguments)))
        lines.append("void %s_info_changed(const tiv::rpc::ClientInfoSet&);" % topic.name)
    if numbered:
        arguments = change_arguments(numbered, structures)
        lines.append("void %s(%s);" % (NUMBERED_SIGNAL, ", ".join(a.declaration() for a in arguments)))
        lines.append("void %s(int topic, const tiv::rpc::ClientInfoSet&);" % NUMBERED_INFO_SIGNAL)
    return lines


# ---------------------------------------------------------------- client members

def member_declarations(topics):
    lines = []
    for topic in topics:
        if not topic.received:
            continue
        w = topic.wire
        lines += [
            "void set_%s_enabled(bool enable);" % w,
            "void set_%s_info_enabled(bool enable);" % w,
            "bool is_%s_enabled() const;" % w,
            "bool is_%s_info_enabled() const;" % w,
            "void topic%s(const %s& data, const %s& publisher, %s code);"
            % (w, payload_type(topic), CLIENT_INFO, ERROR_CODE),
            "void topic%s_infoChanged_raw(const %s& value, const %s& publisher, %s code);"
            % (w, INFO_PAYLOAD, CLIENT_INFO, ERROR_CODE),
            "void topic%s_infoChanged(const tiv::rpc::ClientInfoSet& set, %s code);" % (w, ERROR_CODE),
            "",
        ]
    return lines


def handler_body(topic, structures):
    arguments = ", ".join(a.expression for a in change_arguments(topic, structures))
    body = ["    emit %s(%s);" % (change_signal(topic), arguments)]
    if topic.loglevel:
        body += ["    if (data.publisher->value == QCoreApplication::applicationName())",
                 "        emit logLevelChanged(data.level->value);"]
    return body


def member_definitions(topics, structures):
    out = []
    for topic in topics:
        if not topic.received:
            continue
        w = topic.wire
        twin_signal = ("emit %s(%d, set);" % (NUMBERED_INFO_SIGNAL, topic.number) if topic.numbered
                       else "emit %s_info_changed(set);" % topic.name)
        out += [
            "// %s" % topic.name,
            "void Client::set_%s_enabled(bool enable)" % w,
            "{",
            '    setListenerEnabled(QStringLiteral("%s"), &Client::topic%s, enable);' % (w, w),
            "}",
            "",
            "void Client::set_%s_info_enabled(bool enable)" % w,
            "{",
            '    setListenerEnabled(QStringLiteral("%s__info"), &Client::topic%s_infoChanged_raw, enable);' % (w, w),
            "}",
            "",
            "bool Client::is_%s_enabled() const" % w,
            "{",
            '    return isTopicListenerRegistered(QStringLiteral("%s"));' % w,
            "}",
            "",
            "bool Client::is_%s_info_enabled() const" % w,
            "{",
            '    return isTopicListenerRegistered(QStringLiteral("%s__info"));' % w,
            "}",
            "",
            "void Client::topic%s(const %s& data, const %s&%s, %s)"
            % (w, payload_type(topic), CLIENT_INFO, " publisher" if topic.with_publisher else "", ERROR_CODE),
            "{",
        ] + handler_body(topic, structures) + [
            "}",
            "",
            "void Client::topic%s_infoChanged_raw(const %s& value, const %s&, %s code)"
            % (w, INFO_PAYLOAD, CLIENT_INFO, ERROR_CODE),
            "{",
            "    topic%s_infoChanged(value.value, code);" % w,
            "}",
            "",
            "void Client::topic%s_infoChanged(const tiv::rpc::ClientInfoSet& set, %s)" % (w, ERROR_CODE),
            "{",
            "    " + twin_signal,
            "}",
            "",
        ]
    return out


def table_definitions(topics, aliases):
    received = [t for t in topics if t.received]
    out = [
        "void Client::fillTopicTables()",
        "{",
        "    static const struct {",
        "        const char* key;",
        "        EnableFunction function;",
        "    } topicEntries[] = {",
    ]
    for topic in received:
        out.append('        {"%s", &Client::set_%s_enabled},' % (topic.wire, topic.wire))
        out.append('        {"%s_info", &Client::set_%s_info_enabled},' % (topic.wire, topic.wire))
    out += [
        "    };",
        "    for (const auto& entry : topicEntries)",
        "        _topicEnableFunctions.insert(QString::fromLatin1(entry.key), entry.function);",
        "",
    ]
    for topic in (t for t in received if t.numbered):
        out.append("    _jsonTopicEnableFunctions.insert(%d, &Client::set_%s_enabled);" % (topic.number, topic.wire))
        if topic.number in aliases:
            alias = aliases[topic.number]
            out.append('    _jsonTopicAliases.insert(%d, QStringLiteral("%s"));' % (topic.number, alias))
            out.append('    _jsonTopicNumbers.insert(QStringLiteral("%s"), %d);' % (alias, topic.number))
    out += ["}", ""]
    return out


# ---------------------------------------------------------------- publishers and dispatchers

class Parameter:
    """One parameter of a publisher: type, name, whether the header names it, passing and default."""

    def __init__(self, cpp_type, name, named=True, by_value=False, default=None, field=None):
        self.cpp_type = cpp_type
        self.name = name
        self.named = named
        self.by_value = by_value or cpp_type in BY_VALUE
        self.default = default
        self.field = field

    def passed(self):
        return self.cpp_type if self.by_value else "const %s&" % self.cpp_type

    def declaration(self, with_default=True):
        text = "%s %s" % (self.passed(), self.name) if self.named else self.passed()
        return text + (" = %s" % self.default if with_default and self.default else "")

    def definition(self):
        return "%s %s" % (self.passed(), self.name)


class Publisher:
    """A publisher slot: its parameters and the lines that build the payload and publish it."""

    def __init__(self, topic, structures):
        self.name = topic.publisher
        self.topic = topic
        self.parameters = publisher_parameters(topic, structures)
        self.fields = dict(structures.get(topic.payload, []))

    def declaration(self):
        return "bool %s(%s);" % (self.name, ", ".join(p.declaration() for p in self.parameters))

    def definition(self):
        topic = self.topic
        head = "bool Client::%s(%s)" % (self.name, ", ".join(p.definition() for p in self.parameters))
        body, payload = payload_lines(topic, self.parameters, self.fields)
        if topic.numbered:
            wire = topic.wire.rsplit("_", 1)[0] + "_%1"
            body += ['    const QString topicName = QStringLiteral("%s").arg(topic);' % wire,
                     "    QString reason;",
                     "    if (tryPublish(topicName, %s, &reason))" % payload,
                     "        return true;",
                     '    emit log(QStringLiteral("Error set_%%1 for topic %%2: ").arg(QLatin1String("%s")).arg(topic)'
                     % self.name[len("set_"):],
                     "             + reason, logLevel);",
                     "    return false;"]
        elif topic.quiet:
            body.append('    return tryPublish(QStringLiteral("%s"), %s, nullptr);' % (topic.wire, payload))
        else:
            body.append('    return publish(QStringLiteral("%s"), %s, QStringLiteral("Error %s: "));'
                        % (topic.wire, payload, topic.failure_name or self.name))
        return [head, "{"] + body + ["}", ""]


def publisher_parameters(topic, structures):
    """The publisher's parameters in its order, departures of the table applied."""
    if topic.payload == "none":
        parameters = []
    elif topic.payload == "String" or topic.payload.startswith("Primitive<"):
        cpp_type = "QString" if topic.payload == "String" else topic.payload[len("Primitive<"):-1]
        name = topic.param_name or topic.arg_name
        parameters = [Parameter(cpp_type, name or "value", bool(name), topic.by_value)]
    else:
        fields = structure_fields(topic, structures, list(topic.param_names) + list(topic.defaults) + topic.app_name)
        parameters = []
        for field in topic.fields or [name for name, _ in structures[topic.payload]]:
            if field in topic.app_name:
                continue
            cpp_type = topic.declared.get(field, topic.converted.get(field, fields[field]))
            parameters.append(Parameter(cpp_type, topic.param_names.get(field, field), field not in topic.unnamed,
                                        topic.by_value, topic.defaults.get(field), field))
    if topic.numbered:
        parameters.insert(0, Parameter("int", "topic"))
    return parameters


def payload_lines(topic, parameters, fields):
    """Lines that build the payload, and the expression that hands it on."""
    if topic.payload == "none":
        return [], "tiv::rpc::serialization::Serializable::empty"
    if topic.payload == "String" or topic.payload.startswith("Primitive<"):
        return [], "QSharedPointer<%s>::create(%s)" % (payload_type(topic), parameters[0].name)
    lines = ["    const auto payload = QSharedPointer<%s>::create();" % payload_type(topic)]
    for field in topic.app_name:
        lines.append("    payload->%s->value = QCoreApplication::applicationName();" % field)
    for parameter in parameters:
        if parameter.field is None:
            continue
        value = parameter.name
        if parameter.field in topic.converted:
            # Conversions keep the value exactly: widening, or the same bits in another signedness.
            value = "static_cast<%s>(%s)" % (fields[parameter.field], value)
        lines.append("    payload->%s->value = %s;" % (parameter.field, value))
    return lines, "payload"


def expected_publisher_name(topic):
    """Slot name by the naming rule: "set_" + topic name, topics beginning "start_" keep their name."""
    if topic.numbered:
        return "set_" + topic.name.rsplit("_topic_", 1)[0]
    return topic.name if topic.name.startswith("start_") else "set_" + topic.name


def collect_publishers(topics, structures):
    publishers, by_name = [], {}
    for topic in topics:
        if not topic.publisher:
            continue
        if topic.publisher != expected_publisher_name(topic):
            raise TableError("%s: publisher %s breaks the naming rule" % (topic.name, topic.publisher))
        if topic.publisher in by_name:
            if not (topic.numbered and by_name[topic.publisher].topic.numbered):
                raise TableError("publisher %s listed twice" % topic.publisher)
            continue
        publisher = Publisher(topic, structures)
        by_name[publisher.name] = publisher
        publishers.append(publisher)
    return publishers, by_name


def dispatcher_parameters(dispatcher, by_name):
    members = []
    for name in dispatcher.members:
        if name not in by_name:
            raise TableError("dispatcher %s: no publisher %s" % (dispatcher.name, name))
        members.append(by_name[name])
    signatures = {tuple(p.declaration(False) for p in m.parameters) for m in members}
    if len(signatures) != 1:
        raise TableError("dispatcher %s: its members differ in their parameters" % dispatcher.name)
    return [Parameter("unsigned int", dispatcher.number_parameter)] + members[0].parameters


def publisher_declarations(publishers, dispatchers, by_name):
    lines = [p.declaration() for p in publishers]
    for dispatcher in dispatchers:
        parameters = dispatcher_parameters(dispatcher, by_name)
        lines.append("bool %s(%s);" % (dispatcher.name, ", ".join(p.declaration(False) for p in parameters)))
    return lines


def dispatcher_definition(dispatcher, by_name):
    parameters = dispatcher_parameters(dispatcher, by_name)
    arguments = ", ".join(p.name for p in parameters[1:])
    out = ["bool Client::%s(%s)" % (dispatcher.name, ", ".join(p.definition() for p in parameters)),
           "{",
           "    switch (%s) {" % dispatcher.number_parameter]
    for number, member in enumerate(dispatcher.members):
        out += ["    case %d:" % number, "        return %s(%s);" % (member, arguments)]
    out.append("    }")
    if dispatcher.text:
        out.append('    emit log(QStringLiteral("%s"), logLevel);' % dispatcher.text)
    out += ["    return false;", "}", ""]
    return out


def publisher_definitions(publishers, dispatchers, by_name):
    out = ["// Publishers", ""]
    for publisher in publishers:
        out += publisher.definition()
    out += ["// Dispatchers", ""]
    for dispatcher in dispatchers:
        out += dispatcher_definition(dispatcher, by_name)
    return out


# ---------------------------------------------------------------- plain topic table

def catalogue_header():
    return """// Generated by protocol/generator/gen_client.py from protocol/catalogue/topics.txt. Do not edit.
#pragma once

#include "tiv/rpc/tiv_rpc_serialization_Serializable.h"

#include <QMap>
#include <QString>
#include <QVector>

namespace tiv {
namespace korvella {
namespace rpc {

/// One topic of the robot protocol: its names, payload, kind and shared-memory size.
struct TopicInfo
{
    enum Kind { Plain, Permanent, Enqueued, Undeclared };

    QString name;                  ///< short name, without the "tiv_korvella_rpc_" prefix
    QString wireName;              ///< the name on the wire
    QString payloadType;           ///< C++ type of the payload
    Kind kind;                     ///< how the server declares it; Undeclared: no server declares it
    bool serverOnly;               ///< clients may subscribe but not publish
    QString sharedMemoryParameter; ///< server parameter holding the shared-memory size; empty: none
    int sharedMemoryDefaultSize;   ///< size when the parameter is not set
    QString publisher;             ///< the client's publisher slot; empty: none
    bool clientSubscribes;         ///< the client can enable it (and its "__info" twin)
    int number;                    ///< number of a numbered JSON-with-data topic, else -1
    tiv::rpc::serialization::SerializablePtr (*createPayload)(); ///< a payload in its default state

    bool hasSharedMemory() const { return !sharedMemoryParameter.isEmpty(); }
};

/// The robot protocol's topic table, in catalogue order, and the aliases of the numbered topics.
class TopicCatalogue
{
public:
    static const QVector<TopicInfo>& topics();
    /// The topic of that short name, or null.
    static const TopicInfo* find(const QString& name);
    /// Alias of each numbered JSON-with-data topic that has one.
    static const QMap<int, QString>& jsonTopicAliases();
};

} // namespace rpc
} // namespace korvella
} // namespace tiv
"""


def text(value):
    """A C++ QString expression for the text, or a null QString for none."""
    return 'QStringLiteral("%s")' % value if value else "QString()"


def catalogue_source(topics, aliases):
    kinds = {"plain": "Plain", "permanent": "Permanent", "enqueued": "Enqueued", "undeclared": "Undeclared"}
    payload_types = []
    for topic in topics:
        if topic.received and payload_type(topic) not in payload_types:
            payload_types.append(payload_type(topic))
    out = [
        "// Generated by protocol/generator/gen_client.py from protocol/catalogue/topics.txt. Do not edit.",
        '#include "tiv_korvella_rpc_TopicCatalogue.h"',
        "",
        '#include "%s"' % STRUCTURE_HEADER,
        '#include "tiv/rpc/tiv_rpc_TopicListener.h"',
        "",
        "namespace tiv {",
        "namespace korvella {",
        "namespace rpc {",
        "",
        "namespace {",
        "",
        "template<typename Payload>",
        "tiv::rpc::serialization::SerializablePtr createPayload()",
        "{",
        "    return tiv::rpc::detail::createSerializable<Payload>();",
        "}",
        "",
        "template<>",
        "tiv::rpc::serialization::SerializablePtr createPayload<tiv::rpc::serialization::Serializable>()",
        "{",
        "    return tiv::rpc::serialization::Serializable::empty;",
        "}",
        "",
        "QVector<TopicInfo> makeTopics()",
        "{",
        "    return {",
    ]
    for t in topics:
        create = "&createPayload<%s>" % payload_type(t) if t.received else "nullptr"
        out.append("        {%s, %s, %s, TopicInfo::%s, %s,"
                   % (text(t.name), text(t.wire), text(payload_type(t).lstrip(":")), kinds[t.kind],
                      str(t.server_only).lower()))
        out.append("         %s, %d, %s, %s, %d, %s},"
                   % (text(t.shm_parameter), t.shm_size, text(t.publisher), str(t.received).lower(), t.number, create))
    out += ["    };", "}", "", "} // namespace", "",
            "const QVector<TopicInfo>& TopicCatalogue::topics()",
            "{",
            "    static const QVector<TopicInfo> table = makeTopics();",
            "    return table;",
            "}",
            "",
            "const TopicInfo* TopicCatalogue::find(const QString& name)",
            "{",
            "    for (const TopicInfo& topic : topics()) {",
            "        if (topic.name == name)",
            "            return &topic;",
            "    }",
            "    return nullptr;",
            "}",
            "",
            "const QMap<int, QString>& TopicCatalogue::jsonTopicAliases()",
            "{",
            "    static const QMap<int, QString> aliases = {"]
    out += ['        {%d, QStringLiteral("%s")},' % (n, a) for n, a in sorted(aliases.items())]
    out += ["    };", "    return aliases;", "}", "",
            "} // namespace rpc", "} // namespace korvella", "} // namespace tiv", ""]
    return "\n".join(out)


# ---------------------------------------------------------------- output

def indent(lines, spaces):
    return "\n".join((" " * spaces + line) if line else "" for line in lines)


def write(path, text):
    with open(path, "w", encoding="utf-8") as output:
        output.write(text)


def command_paths(argv, usage):
    """The topic table, the output directory and the structure table beside the topic table, from the command
    line; exits with the usage text when the line is not "<topics.txt> <output directory>"."""
    if len(argv) != 3:
        sys.exit(usage)
    topics_path, out_dir = argv[1], argv[2]
    return topics_path, out_dir, os.path.join(os.path.dirname(topics_path), "structures.json")


def fill_template(template, notice):
    """The class header template without its "//#" remark lines, with the notice and the structure header."""
    template = "".join(line for line in template.splitlines(True) if not line.startswith("//#"))
    return template.replace("// @GENERATED_NOTE@", notice).replace("@STRUCTURE_HEADER@", STRUCTURE_HEADER)


def source_file(notice, header, definitions):
    """A generated source: the notice, its class header and the definitions inside namespace tiv::korvella::rpc."""
    return "\n".join([
        notice,
        '#include "%s"' % header,
        "",
        "#include <QCoreApplication>",
        "",
        "namespace tiv {",
        "namespace korvella {",
        "namespace rpc {",
        "",
    ] + definitions + [
        "} // namespace rpc",
        "} // namespace korvella",
        "} // namespace tiv",
        "",
    ])


def read_structures(path):
    """Field names and value types in wire order, by structure name."""
    return {s.name: [(f.name, f.value_type) for f in s.fields] for s in gen_structures.load(path)}


def main(argv):
    topics_path, out_dir, structures_path = command_paths(argv, __doc__)
    try:
        topics, aliases, dispatchers = read_topics(topics_path)
        structures = read_structures(structures_path)
        with open(TEMPLATE, encoding="utf-8") as template_file:
            template = template_file.read()
    except (TableError, ValueError, KeyError, OSError) as error:
        sys.exit("gen_client.py: %s" % error)

    notice = "// Generated by protocol/generator/gen_client.py from protocol/catalogue/topics.txt. Do not edit."
    try:
        publishers, by_name = collect_publishers(topics, structures)
        header = (fill_template(template, notice)
                  .replace("    @TOPIC_MEMBERS@", indent(member_declarations(topics), 4))
                  .replace("    @TOPIC_SIGNALS@", indent(signal_declarations(topics, structures), 4))
                  .replace("    @PUBLISHER_SLOTS@",
                           indent(publisher_declarations(publishers, dispatchers, by_name), 4)))
        source = source_file(notice, "tiv_korvella_rpc_Client.h",
                             member_definitions(topics, structures) + table_definitions(topics, aliases)
                             + publisher_definitions(publishers, dispatchers, by_name))
    except TableError as error:
        sys.exit("gen_client.py: %s" % error)

    os.makedirs(out_dir, exist_ok=True)
    write(os.path.join(out_dir, "tiv_korvella_rpc_Client.h"), header)
    write(os.path.join(out_dir, "tiv_korvella_rpc_Client_topics.cpp"), source)
    write(os.path.join(out_dir, "tiv_korvella_rpc_TopicCatalogue.h"), catalogue_header())
    write(os.path.join(out_dir, "tiv_korvella_rpc_TopicCatalogue.cpp"), catalogue_source(topics, aliases))


if __name__ == "__main__":
    main(sys.argv)
