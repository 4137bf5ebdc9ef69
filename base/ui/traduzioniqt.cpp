/*
 * Loads Qt's own translation for the language given and installs it in place of the one an earlier
 * call installed, which a static pointer keeps between calls.
 */
#include "base/ui/traduzioniqt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kvr {

void applicaTraduzioniQt(int lingua) {
    static QTranslator* installed = nullptr;
    if (!QCoreApplication::instance()) return;
    const char* const names[] = {nullptr, "qtbase_it", "qtbase_fr", "qtbase_en"};
    if (lingua < 1 || lingua > 3) return;
    auto* next = new QTranslator(QCoreApplication::instance());
    // A translation that fails to load is discarded, and the one installed before stays in use.
    if (!next->load(QString::fromLatin1(names[lingua]),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete next;
        return;
    }
    // The old translator goes only once the new one has loaded.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    QCoreApplication::installTranslator(next);
    installed = next;
}

}  // namespace kvr
