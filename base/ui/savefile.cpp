/*
 * Asks where to save a file and whether an existing file may be replaced. chooseFileToSave runs a
 * save dialog that starts in the user's documents folder, returns the chosen path (empty when
 * cancelled), and can report which filter was chosen. replaceConfirmed asks through the message
 * service only when the file exists.
 */
#include "base/ui/savefile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "base/lingua.h"
#include "base/ui/messages.h"

namespace kvr {

QString chooseFileToSave(QWidget* parent, const QString& title, const QString& suggestedName,
                         const QStringList& filters, int* chosen) {
    // The user's documents, never the program's own folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When the documents location is empty or is not a folder, the home folder is used.
    if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDirectory(folder);
    if (!suggestedName.isEmpty()) dialog.selectFile(suggestedName);
    // The dialog would ask about the name as typed, before the suffix is added to it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // On a cancel this is never reached, so *chosen keeps the caller's value. Example: with
    // filters {"PDF (*.pdf)", "CSV (*.csv)"} and CSV chosen, *chosen is 1; a filter not in the
    // list gives -1.
    if (chosen) *chosen = int(filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().constFirst();
}

bool replaceConfirmed(Messages& messaggi, QWidget* parent, const QString& path) {
    // A missing file needs no question. Otherwise only Yes confirms, and a question closed without
    // a choice gives No.
    if (!QFileInfo::exists(path)) return true;
    return messaggi.show(parent,
                           L(u"Il file '") + QDir::toNativeSeparators(path) +
                               L("' esiste già!\r\nSovrascriverlo ?"),
                           Icon::Question, Buttons::YesNo) == Answer::Yes;
}

}  // namespace kvr
