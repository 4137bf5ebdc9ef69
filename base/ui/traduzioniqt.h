#pragma once
// The texts Qt itself shows (the Yes, No, Retry and Cancel buttons of message boxes, the
// standard dialogs) follow the program's language.

namespace kvr {

// Installs Qt's own translation for language 1 (Italian), 2 (French) or 3 (English); replaces
// the one installed before. Without the translation files Qt keeps its English texts.
void applicaTraduzioniQt(int lingua);

}  // namespace kvr
