#pragma once
// The text of a PDF file as pdftotext (poppler-utils) lays it out: one '\f' between pages.

#include <QString>

namespace kvr::test {

// Whether pdftotext is installed; a test that reads PDF files skips without it.
bool canReadPdf();
// The text of the PDF file at `path`; empty when it cannot be read.
QString pdfText(const QString& path);

}  // namespace kvr::test
