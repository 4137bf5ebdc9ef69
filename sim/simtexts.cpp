/*
 * Builds the console wording of the three languages and formats the event and user lines that the
 * console prints. Each language builder fills one ConsoleTexts, leaving defaults in place where it
 * sets nothing. consoleTexts builds all three tables once, on its first call, and picks one by
 * number. eventLine and userLine take that table and lay out a single line without its line end,
 * so the PC can find fields at fixed places.
 */
#include "sim/simtexts.h"

#include <array>

namespace kvr::sim {

namespace {

// Goes after the eight dots of each password prompt, so the cursor steps back over them; the PC
// also takes eight backspaces as the end of the prompt.
const QByteArray kBackspaces(8, '\b');
// The rule under the user list's title; the PC finds the first user line after it.
const QByteArray kUserDashes = " ----    -    -    -    -        -       ----------------";

// Menus start on a fresh line after an empty one and end with the menu prompt ">>>".
QByteArray menu(const char* lines) {
    // For example, menu("LISTS\r\n1 - USER LIST") gives "\r\n\r\nLISTS\r\n1 - USER LIST\r\n>>>":
    // the doubled CR LF leaves an empty line before the title.
    return QByteArray("\r\n\r\n") + lines + "\r\n>>>";
}

// Language 1, which is also the fallback. noLetter is never set here, so 'N' marks a missing right
// in all three languages.
ConsoleTexts italian() {
    ConsoleTexts t;
    t.prompt = "\r\nINTRODURRE PASSWORD: ........" + kBackspaces;
    t.endWord = "FINE";
    t.mainMenu =
        menu("MENU PRINCIPALE\r\n1 - IMPOSTAZIONI\r\n2 - UTENTI\r\n3 - CANALI\r\n4 - LISTE");
    t.settingsMenu = menu("IMPOSTAZIONI\r\n1 - DATA\r\n2 - ORA\r\n3 - BAUDRATE\r\n4 - PASSWORD");
    t.listingsMenu = menu("LISTE\r\n1 - LISTA UTENTI\r\n2 - LISTA EVENTI");
    t.dateQuestion = "\r\nDATA: %1 CORRETTA ? (s/n) ] >>";
    t.timeQuestion = "\r\nORA: %1 CORRETTA ? (s/n) ] >>";
    t.dateEntry = "\r\nDATA (gg/mm/aa) >>";
    t.timeEntry = "\r\nORA (hh:mm:ss) >>";
    t.dateStored = "\r\nDATA MEMORIZZATA - ESC PER CONTINUARE";
    t.timeStored = "\r\nORA MEMORIZZATA - ESC PER CONTINUARE";
    t.dateInvalid = "\r\nDATA NON VALIDA - ESC PER CONTINUARE";
    t.timeInvalid = "\r\nORA NON VALIDA - ESC PER CONTINUARE";
    t.baudQuestion = "\r\nBAUDRATE: %1 CORRETTO ? (s/n) ] >>";
    t.baudChoices = "\r\n1 - 1200\r\n2 - 2400\r\n3 - 4800\r\n4 - 9600\r\nSCELTA ] >>";
    t.baudStored = "\r\nBAUDRATE MEMORIZZATO - PREMERE RESET - ESC PER CONTINUARE";
    t.baudInvalid = "\r\nSCELTA NON VALIDA - ESC PER CONTINUARE";
    // The trailing ":" makes this the one question ending in "] >>:", so the PC can tell it apart
    // from the other yes/no questions.
    t.passwordQuestion = "\r\nMODIFICARE PASSWORD ? (s/n) ] >>:";
    // "] >> ........" is the token for an eight-character entry, so both password entries must
    // keep exactly eight dots.
    t.newPassword = "\r\nNUOVA PASSWORD ] >> ........";
    t.confirmPassword = "\r\nCONFERMA ] >> ........";
    t.passwordChanged = "\r\nPASSWORD MODIFICATA";
    t.passwordUnchanged = "\r\nPASSWORD NON MODIFICATA";
    t.userDashes = kUserDashes;
    t.userTitle = " UTENTE  A    B    C    D        STATO   NOME";
    t.eventUser = "UTENTE";
    t.eventChannel = "CANALE";
    t.activatedWord = "Attivato";
    t.deniedWord = "NEGATO";
    t.disabledCode = "CODICE DISABILITATO";
    t.yesKey = 's';
    t.yesLetter = 'S';
    t.enabledLetter = 'A';   // Abilitato
    t.disabledLetter = 'D';  // Disabilitato
    return t;
}

// Language 2. The end word is padded with asterisks and spaces; the PC searches for the whole
// word, so it must stay the same in every place it is printed.
ConsoleTexts french() {
    ConsoleTexts t;
    t.prompt = "\r\nINTRODUISEZ LE MOT DE PASSE: ........" + kBackspaces;
    t.endWord = "**  FIN  **";
    t.mainMenu =
        menu("MENU PRINCIPAL\r\n1 - PARAMETRES\r\n2 - USAGERS\r\n3 - CANAUX\r\n4 - LISTES");
    t.settingsMenu = menu("PARAMETRES\r\n1 - DATE\r\n2 - HEURE\r\n3 - VITESSE\r\n4 - MOT DE PASSE");
    t.listingsMenu = menu("LISTES\r\n1 - LISTE DES USAGERS\r\n2 - LISTE DES EVENEMENTS");
    t.dateQuestion = "\r\nDATE: %1 CORRECTE ? (o/n) ] >>";
    t.timeQuestion = "\r\nHEURE: %1 CORRECTE ? (o/n) ] >>";
    t.dateEntry = "\r\nDATE (jj/mm/aa) >>";
    t.timeEntry = "\r\nHEURE (hh:mm:ss) >>";
    t.dateStored = "\r\nDATE MEMORISEE - ESC POUR CONTINUER";
    t.timeStored = "\r\nHEURE MEMORISEE - ESC POUR CONTINUER";
    t.dateInvalid = "\r\nDATE INVALIDE - ESC POUR CONTINUER";
    t.timeInvalid = "\r\nHEURE INVALIDE - ESC POUR CONTINUER";
    t.baudQuestion = "\r\nVITESSE: %1 CORRECTE ? (o/n) ] >>";
    t.baudChoices = "\r\n1 - 1200\r\n2 - 2400\r\n3 - 4800\r\n4 - 9600\r\nCHOIX ] >>";
    t.baudStored = "\r\nVITESSE MEMORISEE - APPUYEZ SUR RESET - ESC POUR CONTINUER";
    t.baudInvalid = "\r\nCHOIX INVALIDE - ESC POUR CONTINUER";
    t.passwordQuestion = "\r\nMODIFIER LE MOT DE PASSE ? (o/n) ] >>:";
    t.newPassword = "\r\nNOUVEAU MOT DE PASSE ] >> ........";
    t.confirmPassword = "\r\nCONFIRMATION ] >> ........";
    t.passwordChanged = "\r\nMOT DE PASSE MODIFIE";
    t.passwordUnchanged = "\r\nMOT DE PASSE NON MODIFIE";
    t.userDashes = kUserDashes;
    t.userTitle = " USAGER  A    B    C    D        ETAT    NOM";
    t.eventUser = "USAGER";
    t.eventChannel = "CANAL";
    t.activatedWord = "Autorise";
    t.deniedWord = "REFUSE";
    t.disabledCode = "CODE INVALIDE";
    // Must match the "(o/n)" offered in the questions, because this key is the one accepted as
    // yes.
    t.yesKey = 'o';
    t.yesLetter = 'O';
    t.enabledLetter = 'V';   // Valide
    t.disabledLetter = 'I';  // Invalide
    return t;
}

// Language 3. Its disabled letter 'D' is the same as Italian's, while its enabled letter differs.
ConsoleTexts english() {
    ConsoleTexts t;
    t.prompt = "\r\nENTER PASSWORD: ........" + kBackspaces;
    t.endWord = "END";
    t.mainMenu = menu("MAIN MENU\r\n1 - SETTINGS\r\n2 - USERS\r\n3 - CHANNELS\r\n4 - LISTS");
    t.settingsMenu = menu("SETTINGS\r\n1 - DATE\r\n2 - TIME\r\n3 - BAUD RATE\r\n4 - PASSWORD");
    t.listingsMenu = menu("LISTS\r\n1 - USER LIST\r\n2 - EVENT LIST");
    t.dateQuestion = "\r\nDATE: %1 CORRECT ? (y/n) ] >>";
    t.timeQuestion = "\r\nTIME: %1 CORRECT ? (y/n) ] >>";
    t.dateEntry = "\r\nDATE (dd/mm/yy) >>";
    t.timeEntry = "\r\nTIME (hh:mm:ss) >>";
    t.dateStored = "\r\nDATE STORED - ESC TO EXIT";
    t.timeStored = "\r\nTIME STORED - ESC TO EXIT";
    t.dateInvalid = "\r\nINVALID DATE - ESC TO EXIT";
    t.timeInvalid = "\r\nINVALID TIME - ESC TO EXIT";
    t.baudQuestion = "\r\nBAUD RATE: %1 CORRECT ? (y/n) ] >>";
    t.baudChoices = "\r\n1 - 1200\r\n2 - 2400\r\n3 - 4800\r\n4 - 9600\r\nCHOICE ] >>";
    t.baudStored = "\r\nBAUD RATE STORED - PRESS RESET - ESC TO EXIT";
    t.baudInvalid = "\r\nINVALID CHOICE - ESC TO EXIT";
    t.passwordQuestion = "\r\nCHANGE PASSWORD ? (y/n) ] >>:";
    t.newPassword = "\r\nNEW PASSWORD ] >> ........";
    t.confirmPassword = "\r\nCONFIRM ] >> ........";
    t.passwordChanged = "\r\nPASSWORD CHANGED";
    t.passwordUnchanged = "\r\nPASSWORD NOT CHANGED";
    t.userDashes = kUserDashes;
    t.userTitle = " USER    A    B    C    D        STATE   NAME";
    t.eventUser = "USER";
    t.eventChannel = "CHANNEL";
    t.activatedWord = "Activated";
    t.deniedWord = "DENIED";
    t.disabledCode = "CODE DISABLED";
    t.yesKey = 'y';
    t.yesLetter = 'Y';
    t.enabledLetter = 'E';   // Enabled
    t.disabledLetter = 'D';  // Disabled
    return t;
}

// Pads to at least two digits: 5 gives "05". Values of 100 or more are not cut, because
// rightJustified is called without truncation.
QByteArray twoDigits(int n) {
    return QByteArray::number(n).rightJustified(2, '0');
}

}  // namespace

// The static array is built on the first call and lives until the program ends, so callers may
// keep the reference. Any out-of-range number, such as 0 or 4, falls back to all[0].
const ConsoleTexts& consoleTexts(int language) {
    static const std::array<ConsoleTexts, 3> all{italian(), french(), english()};
    return language >= 1 && language <= 3 ? all[language - 1] : all[0];
}

// 12/05 - UTENTE #0007 CANALE "B Attivato 14:23:45
// 12/05 - UTENTE #0007 CANALE "B NEGATO 14:23:45
// 12/05 - UTENTE #0007 CODICE DISABILITATO 14:23:45
QByteArray eventLine(const ConsoleTexts& texts, const SimEvent& event) {
    // With day 12, month 5 and user "0007", this gives "12/05 - UTENTE #0007 ", which puts "/" at
    // index 2 and "-" at index 6.
    QByteArray line = twoDigits(event.day) + '/' + twoDigits(event.month) + " - " +
                      texts.eventUser + " #" + event.user.toLatin1() + ' ';
    // Channel 0 marks a disabled user; then the activated flag is ignored and the disabled-code
    // text takes the place of the channel part.
    if (event.channel != 0) {
        // For channel 'B', activated, this appends `CANALE "B Attivato`; the double quote only
        // opens and is never closed.
        line += texts.eventChannel + " \"" + event.channel + ' ' +
                (event.activated ? texts.activatedWord : texts.deniedWord);
    } else {
        line += texts.disabledCode;
    }
    // The HH:mm:ss form always takes eight characters, so the PC can read the time from the end of
    // the line.
    return line + ' ' + event.time.toString(QStringLiteral("HH:mm:ss")).toLatin1();
}

//  0007    S    N    S    N        A       ROSSI MARIO
QByteArray userLine(const ConsoleTexts& texts, const SimUser& user) {
    // Truncating leftJustified makes the number exactly four characters wide: "7" becomes "7   "
    // and "00071" becomes "0007".
    QByteArray line = ' ' + user.number.toLatin1().leftJustified(4, ' ', true);
    for (bool right : user.rights) {
        // Each right takes five characters. Counting the leading space as index 0, the letters
        // land at 9, 14, 19 and 24.
        line += QByteArray(4, ' ') + (right ? texts.yesLetter : texts.noLetter);
    }
    // Eight spaces after the D letter at 24 put the state letter at 33.
    line += QByteArray(8, ' ') + (user.enabled ? texts.enabledLetter : texts.disabledLetter);
    // Without a stored name the line ends at the state letter, with no trailing spaces; with a
    // name, the name starts at 41.
    if (!user.name.isEmpty()) line += QByteArray(7, ' ') + user.name.toLatin1();
    return line;
}

}  // namespace kvr::sim
