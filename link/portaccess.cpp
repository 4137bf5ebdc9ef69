/*
 * Tells a port refused for lack of rights apart from other failures, and builds the message naming
 * the refused devices and how to join the group.
 */
#include "link/portaccess.h"

#include <QFile>

#include "base/lingua.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#include <cerrno>
#endif

namespace kvr {

bool accessDenied(const QString& device) {
#ifdef Q_OS_UNIX
    // Only EACCES counts: a missing device sets another errno, so it stays false.
    return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 && errno == EACCES;
#else
    (void)device;
    return false;
#endif
}

QString portDeniedMessage(const QStringList& devices) {
    const QString nl = QStringLiteral("\r\n");
    return L(u"Accesso negato alla porta seriale:") + nl + devices.join(nl) + nl + nl +
           L(u"Per usare le porte seriali l'utente deve far parte del gruppo 'dialout'. Per "
             u"aggiungerlo, in un terminale:") +
           nl + QStringLiteral("sudo adduser $USER dialout") + nl +
           L(u"poi chiudere la sessione, accedere di nuovo e riavviare il programma.");
}

}  // namespace kvr
