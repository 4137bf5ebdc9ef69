// The wire trace: every byte each way, one line per direction, and never a password character.

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>

#include "link/wiretrace.h"
#include "operations/unitsettings.h"
#include "sim/simport.h"
#include "sim/simunit.h"
#include "support/support.h"

namespace kvr {
namespace {

const ConsoleWords kItalian{"FINE", "Attivato", "CONTINUARE", "s", "n"};

QByteArray traceOf(const test::TempProgramDir& dir) {
    return dir.readFile(u"\\trace.txt");
}

TEST(WireTrace, BytesAreWrittenSoThatEveryOneCanBeRead) {
    const struct {
        QByteArray bytes;
        QByteArray written;
    } cases[] = {
        {"ABC xyz 09:59", "ABC xyz 09:59"},
        {"\r\n\t\b\x1b", "\\r\\n\\t\\b\\e"},
        {"a\\b", "a\\\\b"},
        {QByteArray("\0\x7f\xff", 3), "\\x00\\x7f\\xff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WireTrace::escaped(c.bytes), c.written) << c.written.data();
}

// The login and a password change type three passwords; the trace shows each character as "*".
TEST(WireTrace, PasswordsAreMaskedAndEachDirectionHasItsLine) {
    test::TempProgramDir dir;
    VirtualClock clock;
    sim::SimConfig config;
    config.password = "QjXvKzWy";
    sim::SimUnit unit(config);
    sim::SimPort port(clock);
    port.attach(1, &unit);
    {
        Status s;
        auto trace = WireTrace::open(dir.path(u"\\trace.txt"), &s);
        ASSERT_TRUE(trace) << s.detail().toStdString();
        TracingPort traced(port, trace);
        ASSERT_TRUE(traced.open(1, QStringLiteral("9600,N,8,1")));
        Console console(traced, clock, kItalian);
        ASSERT_TRUE(cambiaPasswordUnita(console, "QjXvKzWy", "JwQyVkXz"));
        traced.close();
    }
    const QByteArray trace = traceOf(dir);
    const QList<QByteArray> lines = trace.split('\n');
    ASSERT_GT(lines.size(), 10);
    EXPECT_TRUE(lines[0].startsWith("# KVR220 wire trace started "));
    EXPECT_TRUE(lines[1].endsWith(" COM1 open 9600,N,8,1")) << lines[1].data();

    static const QRegularExpression lineForm(
        QStringLiteral(R"(^ *\d+\.\d{6} COM1 (PC>   |UNIT< |open |close).*$)"));
    QByteArray sent;
    char last = 0;
    for (const QByteArray& line : lines.mid(1)) {
        if (line.isEmpty()) continue;
        EXPECT_TRUE(lineForm.match(QString::fromLatin1(line)).hasMatch()) << line.data();
        const char direction = line.contains(" PC>   ") ? '>' : line.contains(" UNIT< ") ? '<' : 0;
        // Quick answers follow each other within the pause: a new line means a new direction.
        if (direction) {
            EXPECT_NE(direction, last) << line.data();
        }
        last = direction;
        if (direction == '>') sent += line.mid(line.indexOf(" PC>   ") + 7);
    }
    EXPECT_EQ(sent.count('*'), 24);  // the current password once, the new one twice
    for (const char c : QByteArray("QjXvKzWyJwQyVkXz"))
        EXPECT_FALSE(sent.contains(c)) << "password character " << c << " in the trace";
    EXPECT_EQ(unit.password(), "JwQyVkXz");  // the unit got the clear text
}

}  // namespace
}  // namespace kvr
