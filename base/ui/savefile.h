#pragma once
// Choosing the file a window writes (an export, a report saved as PDF): the system's save
// dialog, which leaves the question about a file that exists to the window, and that question,
// asked once the name is final (its suffix added), so that no file is replaced without a Yes.

#include <QString>
#include <QStringList>

class QWidget;

namespace kvr {

class Messages;

// The system's save dialog over `parent` (titled `title` when given), in the user's documents
// folder (the home folder without one), proposing `suggestedName` when given and offering
// `filters`: the path chosen, empty when cancelled; `chosen` gets the index of the filter chosen.
// It asks nothing about a file that exists: the caller adds the suffix the name lacks, then asks
// with replaceConfirmed().
QString chooseFileToSave(QWidget* parent, const QString& title, const QString& suggestedName,
                         const QStringList& filters, int* chosen = nullptr);

// True when there is no file `path`, or when the operator answers Yes to "Il file '<path>' esiste
// già! Sovrascriverlo ?".
bool replaceConfirmed(Messages& messaggi, QWidget* parent, const QString& path);

}  // namespace kvr
