/*
 * Checks the broker URL and topic roots, and makes identifiers out of free text. parseBrokerUrl
 * turns a URL into a BrokerAddress. It accepts only a bare mqtt or mqtts host with an optional
 * user and port. display turns an address back into a URL, with no password. defaultUnitName
 * passes the lower-cased host name through identifierOf, so the unit name and discovery ids follow
 * the same character rule.
 */
#include "mqtt/brokeraddress.h"

#include <QSysInfo>
#include <QUrl>

namespace kvr {

namespace {

constexpr int kPlainPort = 1883;
constexpr int kTlsPort = 8883;

// Only ASCII letters and digits count, so an accented letter is replaced like any other character.
bool identifierChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'-';
}

}  // namespace

QString BrokerAddress::display() const {
    QUrl url;
    url.setScheme(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"));
    url.setUserName(user);
    url.setHost(host);
    url.setPort(port);
    return url.toString();
}

std::optional<BrokerAddress> parseBrokerUrl(const QString& text, BrokerUrlProblem* problem) {
    *problem = BrokerUrlProblem::Invalid;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    BrokerAddress address;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("mqtts"))
        address.tls = true;
    else if (scheme != QLatin1String("mqtt"))
        return std::nullopt;
    // A password is refused before anything else is said about the URL: it must not stay
    // where it is, whatever else is wrong.
    if (!url.password().isEmpty()) {
        *problem = BrokerUrlProblem::PasswordInUrl;
        return std::nullopt;
    }
    if (url.host().isEmpty() || (!url.path().isEmpty() && url.path() != QLatin1String("/")) ||
        url.hasQuery() || url.hasFragment())
        return std::nullopt;
    address.host = url.host();
    address.port = url.port(address.tls ? kTlsPort : kPlainPort);
    if (address.port < 1 || address.port > 65535) return std::nullopt;
    address.user = url.userName();
    *problem = BrokerUrlProblem::None;
    return address;
}

bool isTopicRoot(const QString& topic) {
    if (topic.isEmpty() || topic.startsWith(u'/') || topic.endsWith(u'/') ||
        topic.contains(QLatin1String("//")))
        return false;
    for (const QChar c : topic)
        if (c == u'+' || c == u'#' || c == QChar(0)) return false;
    return true;
}

QString defaultUnitName() {
    const QString name = identifierOf(QSysInfo::machineHostName().toLower());
    // "Office.PC" becomes "office_pc"; an empty host name becomes "pc".
    return name.isEmpty() ? QStringLiteral("pc") : name;
}

QString identifierOf(const QString& text) {
    QString id = text;
    // Each character is replaced one for one, so the length stays the same.
    for (QChar& c : id)
        if (!identifierChar(c)) c = u'_';
    return id;
}

}  // namespace kvr
