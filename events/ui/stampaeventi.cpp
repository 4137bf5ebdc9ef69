/*
 * stampaEventi builds the report texts once and gives printReport a layout callback that owns the
 * rows by move, so they live as long as the report does. printSearchResult reads the result file
 * first. On a read failure or an empty result it ends without printing and calls finished(false)
 * itself.
 */
#include "events/ui/stampaeventi.h"

#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/ui/messages.h"
#include "base/ui/stampareport.h"
#include "events/searchresult.h"

namespace kvr {

void stampaEventi(Environment& env, QWidget* over, const QString& title,
                  const QStringList& criteria, std::vector<EventReportRow> rows,
                  std::function<void(bool)> finished) {
    const EventReportTexts texts = EventReportTexts::current(title, criteria);
    const int count = int(rows.size());
    printReport(
        env, over, texts.title, count,
        [texts, rows = std::move(rows)](ReportDevice& d, ReportControl& control) {
            return layEventReport(d, texts, rows, control);
        },
        std::move(finished));
}

void printSearchResult(Environment& env, QWidget* over, const QString& resultFile,
                       const QStringList& criteria, std::function<void(bool)> finished) {
    // Captures finished by reference; this holds because end() only runs before finished is moved
    // on the last line.
    auto end = [&finished] {
        if (finished) finished(false);
    };
    (void)printerPresent(env, over);
    Status s;
    std::vector<EventReportRow> rows = readSearchResult(resultFile, env.key, &s);
    if (!s) {
        env.messages.show(over, damagedFileMessage(s.file().isEmpty() ? resultFile : s.file()),
                            Icon::Critical);
        return end();
    }
    if (rows.empty()) return end();
    stampaEventi(env, over, L(u"Ricerca Eventi"), criteria, std::move(rows), std::move(finished));
}

}  // namespace kvr
