#include <gtest/gtest.h>

#include <QDir>

#include "operations/avvio.h"
#include "app/passwordprogramma.h"
#include "support/support.h"

namespace kvr {
namespace {

// Few iterations keep these tests fast; the count is read back from the line.
constexpr int kPoche = 1000;

// A legacy line made by hand from the documented layout, independent of CodificaPassword.
QByteArray rigaLegacyAMano(const QByteArray& padded, int k) {
    QByteArray line(11, char(108 + 90));
    line += char(108 + k);
    for (const char c : padded) line += char(static_cast<unsigned char>(c) + 108 + k);
    line += QByteArray(15, char(108 + 40));
    return line;
}

TEST(PasswordLegacyTest, ScramblingRoundTripsEveryPaddedPassword) {
    const QByteArray cases[] = {
        QByteArray(10, ' '),  // the empty password
        "abc       ",
        "0123456789",   // ten characters, no padding
        "~!\"#$%&'()",  // punctuation, up to the last printable ASCII code
        // Accented Latin-1 letters, past code 137.
        QStringLiteral("\u00e0bc\u00e9\u00ff").leftJustified(10).toLatin1(),
    };
    for (const QByteArray& padded : cases) {
        // Enough saves to meet every shift from 1 to 10.
        for (int i = 0; i < 60; ++i) {
            const QByteArray line = CodificaPassword(padded);
            ASSERT_EQ(line.size(), 37) << padded.toStdString();
            const int shift = static_cast<unsigned char>(line[11]);
            EXPECT_GE(shift, 109);
            EXPECT_LE(shift, 118);
            for (int p : {0, 5, 10, 22, 30, 36}) {
                const int filler = static_cast<unsigned char>(line[p]);
                EXPECT_GE(filler, 140) << p;
                EXPECT_LE(filler, 234) << p;
            }
            EXPECT_EQ(DecodificaPassword(line), padded);
            EXPECT_EQ(FormaRigaPassword(line), FormaPassword::Legacy);
        }
    }
}

TEST(PasswordLegacyTest, AHandMadeOldLineDecodes) {
    for (int k : {1, 7, 10}) {
        const QByteArray line = rigaLegacyAMano("Ab1       ", k);
        EXPECT_EQ(DecodificaPassword(line), "Ab1       ") << k;
        EXPECT_TRUE(VerificaPassword(line, QStringLiteral("Ab1"))) << k;
        EXPECT_FALSE(VerificaPassword(line, QStringLiteral("ab1"))) << k;
    }
}

TEST(PasswordLegacyTest, TwoSavesOfOnePasswordDiffer) {
    const QByteArray a = CodificaPassword("secret    ");
    const QByteArray b = CodificaPassword("secret    ");
    EXPECT_NE(a, b);
    EXPECT_EQ(DecodificaPassword(a), DecodificaPassword(b));
}

TEST(PasswordLegacyTest, ShortLinesHoldNoPassword) {
    const QByteArray full = rigaLegacyAMano("abc       ", 4);
    for (int size : {0, 1, 11, 12, 21}) {
        const QByteArray line = full.left(size);
        EXPECT_TRUE(DecodificaPassword(line).isEmpty()) << size;
        EXPECT_EQ(FormaRigaPassword(line), FormaPassword::Illeggibile) << size;
        EXPECT_FALSE(VerificaPassword(line, QString())) << size;
    }
    EXPECT_EQ(DecodificaPassword(full.left(22)), "abc       ");
}

// The rules of the typed text, against both stored forms of the password "abc".
TEST(PasswordCheckTest, PaddingAndCaseRulesHoldForBothForms) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {
        {"abc", true},           {"abc       ", true},  // padded by hand
        {"abc        zz", true},                        // only ten characters count
        {"ABC", false},          {"abc x", false},     {" abc", false}, {"ab", false}, {"", false},
    };
    const QByteArray lines[] = {RigaHash(QStringLiteral("abc"), kPoche),
                                CodificaPassword("abc       ")};
    for (const QByteArray& line : lines) {
        for (const Case& c : cases) {
            EXPECT_EQ(VerificaPassword(line, QString::fromLatin1(c.typed)), c.accepted)
                << line.toStdString() << " / '" << c.typed << "'";
        }
    }
}

TEST(PasswordCheckTest, TheHashedLineIsSelfDescribingAndSalted) {
    const QByteArray a = RigaHash(QStringLiteral("segreto"), kPoche);
    const QByteArray b = RigaHash(QStringLiteral("segreto"), kPoche);
    EXPECT_NE(a, b);
    for (const QByteArray& line : {a, b}) {
        EXPECT_TRUE(line.startsWith("PBKDF2-SHA256$1000$")) << line.toStdString();
        const QList<QByteArray> parts = line.split('$');
        ASSERT_EQ(parts.size(), 4);
        EXPECT_EQ(parts[2].size(), 32);  // 16 bytes of salt
        EXPECT_EQ(parts[3].size(), 64);  // SHA-256
        EXPECT_FALSE(line.contains('\r') || line.contains('\n'));
        EXPECT_EQ(FormaRigaPassword(line), FormaPassword::Hash);
        EXPECT_TRUE(PasswordImpostata(line));
        EXPECT_TRUE(VerificaPassword(line, QStringLiteral("segreto")));
        EXPECT_FALSE(VerificaPassword(line, QStringLiteral("segreta")));
    }
    EXPECT_TRUE(RigaHash(QStringLiteral("x")).startsWith("PBKDF2-SHA256$600000$"));
}

TEST(PasswordCheckTest, EveryPartOfTheHashedLineCounts) {
    const QByteArray line = RigaHash(QStringLiteral("abc"), kPoche);
    const QList<QByteArray> p = line.split('$');
    const auto join = [](QByteArray a, QByteArray b, QByteArray c, QByteArray d) {
        return a + '$' + b + '$' + c + '$' + d;
    };
    QByteArray otherSalt = p[2];
    otherSalt[0] = otherSalt[0] == '0' ? '1' : '0';
    QByteArray otherHash = p[3];
    otherHash[63] = otherHash[63] == '0' ? '1' : '0';
    for (const QByteArray& tampered :
         {join(p[0], "1001", p[2], p[3]), join(p[0], p[1], otherSalt, p[3]),
          join(p[0], p[1], p[2], otherHash)}) {
        EXPECT_EQ(FormaRigaPassword(tampered), FormaPassword::Hash);
        EXPECT_FALSE(VerificaPassword(tampered, QStringLiteral("abc"))) << tampered.toStdString();
    }
}

TEST(PasswordCheckTest, TheEmptyPasswordIsARealPassword) {
    const QByteArray line = RigaHash(QString(), kPoche);
    EXPECT_TRUE(PasswordImpostata(line));
    EXPECT_TRUE(VerificaPassword(line, QString()));
    EXPECT_TRUE(VerificaPassword(line, QStringLiteral("   ")));
    EXPECT_FALSE(VerificaPassword(line, QStringLiteral(" x")));
}

TEST(PasswordCheckTest, TenSpacesMeanNoPassword) {
    const QByteArray line(10, ' ');
    EXPECT_EQ(FormaRigaPassword(line), FormaPassword::Nessuna);
    EXPECT_FALSE(PasswordImpostata(line));
    // Nothing guards the program, so nothing is refused.
    EXPECT_TRUE(VerificaPassword(line, QStringLiteral("anything")));
}

TEST(PasswordCheckTest, ADamagedLineGuardsTheProgramAndAcceptsNothing) {
    const QByteArray good = RigaHash(QStringLiteral("abc"), kPoche);
    const QList<QByteArray> p = good.split('$');
    QByteArray badShift = CodificaPassword("abc       ");
    badShift[11] = char(108 + 11);
    const QByteArray cases[] = {
        "",
        QByteArray(9, ' '),
        QByteArray(11, ' '),
        QByteArray(10, ' ') + '\t',
        "garbage",
        badShift,
        CodificaPassword("abc       ") + 'x',
        "PBKDF2-SHA256$",
        p[0] + "$0$" + p[2] + '$' + p[3],
        p[0] + "$-5$" + p[2] + '$' + p[3],
        p[0] + "$99999999999$" + p[2] + '$' + p[3],
        p[0] + "$10000001$" + p[2] + '$' + p[3],  // would freeze the program
        p[0] + "$ 1000$" + p[2] + '$' + p[3],
        p[0] + '$' + p[1] + "$zz" + p[2].mid(2) + '$' + p[3],
        p[0] + '$' + p[1] + '$' + p[2].left(30) + '$' + p[3],
        p[0] + '$' + p[1] + '$' + p[2] + '$' + p[3].left(62),
        good + "$00",
        "PBKDF2-SHA1$1000$" + p[2] + '$' + p[3],
    };
    for (const QByteArray& line : cases) {
        EXPECT_EQ(FormaRigaPassword(line), FormaPassword::Illeggibile) << line.toStdString();
        EXPECT_TRUE(PasswordImpostata(line)) << line.toStdString();
        for (const QString& typed :
             {QString(), QString(10, QLatin1Char(' ')), QStringLiteral("abc")})
            EXPECT_FALSE(VerificaPassword(line, typed)) << line.toStdString();
    }
}

TEST(PasswordCheckTest, TextOutsideLatin1IsNeverAPassword) {
    const QString euro = QStringLiteral("pr\u20ac");
    EXPECT_FALSE(PasswordRiempita(euro));
    EXPECT_TRUE(RigaHash(euro, kPoche).isEmpty());
    // A "?" in its place would make these two texts one password.
    EXPECT_FALSE(VerificaPassword(RigaHash(QStringLiteral("pr?"), kPoche), euro));
    EXPECT_FALSE(VerificaPassword(CodificaPassword("pr?       "), euro));
    // Latin-1 letters are fine; only the first ten characters are looked at.
    EXPECT_EQ(PasswordRiempita(QStringLiteral("caf\u00e9")), QByteArray("caf\xe9      "));
    EXPECT_EQ(PasswordRiempita(QStringLiteral("0123456789\u20ac")), QByteArray("0123456789"));
}

TEST(PasswordFileTest, TheFileHoldsOneLineEndedByCrLf) {
    test::TempProgramDir dir;
    EXPECT_FALSE(LeggiRigaPassword(dir.paths()));
    ASSERT_TRUE(ScriviRigaPassword(dir.paths(), "PBKDF2-SHA256$1$aa$bb"));
    EXPECT_EQ(dir.readFile(kPasswordFile), "PBKDF2-SHA256$1$aa$bb\r\n");

    struct Case {
        QByteArray content;
        QByteArray firstLine;
    };
    const Case cases[] = {
        {"          \r\n", "          "}, {"first\r\nsecond\r\n", "first"},
        {"first\nsecond", "first"},  // written by hand with another editor
        {"no line end", "no line end"},   {"", ""},
    };
    for (const Case& c : cases) {
        dir.writeFile(kPasswordFile, c.content);
        EXPECT_EQ(LeggiRigaPassword(dir.paths()), c.firstLine) << c.content.toStdString();
    }
}

TEST(PasswordFileTest, AWriteThatCannotLandFails) {
    test::TempProgramDir dir;
    ASSERT_TRUE(QDir(dir.path(u"\\Archivi")).removeRecursively());
    EXPECT_FALSE(ScriviRigaPassword(dir.paths(), RigaHash(QStringLiteral("abc"), kPoche)));
    EXPECT_FALSE(LeggiRigaPassword(dir.paths()));
}

TEST(PasswordFileTest, ALegacyLineIsReplacedByTheHashAfterASuccessfulCheck) {
    test::TempProgramDir dir;
    const QByteArray legacy = CodificaPassword("Abc\xe8      ");
    dir.writeFile(kPasswordFile, legacy + "\r\n");
    const QString typed = QStringLiteral("Abc\u00e8");

    // A wrong password changes nothing.
    ASSERT_TRUE(AggiornaSeLegacy(dir.paths(), legacy, QStringLiteral("abc\u00e8")));
    EXPECT_EQ(dir.readFile(kPasswordFile), legacy + "\r\n");

    ASSERT_TRUE(AggiornaSeLegacy(dir.paths(), legacy, typed));
    const QByteArray line = LeggiRigaPassword(dir.paths()).value();
    EXPECT_EQ(FormaRigaPassword(line), FormaPassword::Hash);
    EXPECT_TRUE(line.startsWith("PBKDF2-SHA256$600000$"));
    EXPECT_TRUE(dir.readFile(kPasswordFile).endsWith("\r\n"));
    EXPECT_TRUE(VerificaPassword(line, typed));
    EXPECT_TRUE(VerificaPassword(line, typed + QStringLiteral("   ")));
    EXPECT_FALSE(VerificaPassword(line, QStringLiteral("abc\u00e8")));

    // A hashed line is left alone.
    ASSERT_TRUE(AggiornaSeLegacy(dir.paths(), line, typed));
    EXPECT_EQ(LeggiRigaPassword(dir.paths()), line);
}

}  // namespace
}  // namespace kvr
