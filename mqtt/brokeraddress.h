#pragma once
// Where the live events go: an MQTT broker named by a URL,
//
//     mqtt://[user@]host[:port]      plain TCP, port 1883 by default
//     mqtts://[user@]host[:port]     TLS, port 8883 by default, the broker's certificate checked
//                                    against the system's CA store or a CA file given apart
//
// The URL never holds a password: a command line shows in the process list, so a URL with one
// is refused (the password comes from the environment or a file, see cli/). The topic root and
// the discovery prefix are checked here too: MQTT topic levels without wildcards.

#include <QString>
#include <optional>

namespace kvr {

struct BrokerAddress {
    bool tls = false;
    QString host;
    int port = 0;
    QString user;  // empty: no user name

    // The URL as the log shows it: scheme, user, host and port; never a password.
    QString display() const;
};

enum class BrokerUrlProblem {
    None,
    Invalid,         // not mqtt:// or mqtts://, no host, a bad port, a path, a query
    PasswordInUrl,   // "user:password@": refused, the password would show in the process list
};

// The broker of `url`; nothing, with the reason in `problem`, when the URL is not one.
std::optional<BrokerAddress> parseBrokerUrl(const QString& url, BrokerUrlProblem* problem);

// Whether `topic` can be a root of topics the program publishes under (the topic root, the
// discovery prefix): not empty, no wildcard ("+", "#"), no empty level ("a//b", a "/" at
// either end), no NUL.
bool isTopicRoot(const QString& topic);

// The unit's name in the default topic root, kvr220/<unit name>: the PC's host name (the unit
// hangs on one PC's serial port), lower case, with every character that is not a letter, a
// digit, "_" or "-" made "_"; "pc" when the host has no name.
QString defaultUnitName();

// `text` as an identifier Home Assistant accepts in a discovery topic and a unique id: every
// character outside [a-zA-Z0-9_-] made "_".
QString identifierOf(const QString& text);

}  // namespace kvr
