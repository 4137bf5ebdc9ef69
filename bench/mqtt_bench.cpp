// Live events to an MQTT broker: how long from a line's CR to its message reaching a subscriber,
// through the day file (committed first), the publisher's thread and a Mosquitto broker on
// loopback, with the lines coming at the unit's pace at 9600 baud (a 50-character line every
// 52 ms). Starts its own broker (the mosquitto program) on a free port.

#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include "events/eventstore.h"
#include "events/livereader.h"
#include "mqtt/eventpublisher.h"
#include "lineport.h"
#include "figures.h"
#include "must.h"
#include "support/mqttbroker.h"

using namespace kvr;
using kvr::bench::LinePort;
using kvr::bench::must;
using kvr::bench::percentile;
using Steady = std::chrono::steady_clock;

int main(int argc, char** argv) {
    // Provides the Qt event loop that processEvents runs while waiting for the publisher below.
    QCoreApplication app(argc, argv);
    constexpr int kLines = 200;
    constexpr auto kLineGap = std::chrono::milliseconds(52);
    const QDate today(2026, 5, 12);
    const QString root = QStringLiteral("kvr220/bench");

    // The broker and the subscriber must be up before any event is published. Either one failing
    // ends the run with status 1.
    test::MqttBroker broker;
    if (!broker.running()) {
        std::fprintf(stderr, "benchmark step failed: the mosquitto broker did not start\n");
        return 1;
    }
    test::MqttSubscriber subscriber(broker.port(), root + QStringLiteral("/event"));
    if (!subscriber.ok()) {
        std::fprintf(stderr, "benchmark step failed: the subscriber did not subscribe\n");
        return 1;
    }

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Archivi"));
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    EventStore store(AppPaths(dir.path()), key);
    must(store.openDay(dayKey(12, 5, 2026)));

    PublisherSettings settings;
    BrokerUrlProblem problem;
    // The broker's own URL is parsed into the publisher's settings.
    settings.broker = *parseBrokerUrl(broker.url(), &problem);
    settings.topics.root = root;
    // The publisher's date is fixed to the same day as the lines and the store, so messages are
    // filed under 12 May 2026.
    settings.today = [today] { return today; };
    EventPublisher publisher(settings, AppPaths(dir.path()), key);
    bool connected = false;
    // Latches once any report of kind Connected arrives; later reports cannot clear it.
    QObject::connect(&publisher, &EventPublisher::reported, [&](const PublisherReport& r) {
        connected = connected || r.kind == PublisherReport::Connected;
    });
    publisher.start();
    QElapsedTimer waited;
    waited.start();
    // Waits up to 5 s, handling pending events for up to 20 ms and then sleeping 5 ms each turn.
    while (!connected && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    if (!connected) {
        std::fprintf(stderr, "benchmark step failed: the publisher did not connect\n");
        return 1;
    }

    LiveReader reader("Attivato", [today] { return today; });
    SteadyClock clock;
    LinePort port;
    std::map<QString, Steady::time_point> crAt;         // by event id
    std::map<QString, Steady::time_point> committedAt;  // by event id
    Steady::time_point cr;
    LiveReader::Hooks hooks;
    hooks.store = [&](const EventRow& row) { return store.append(row); };
    // Lines whose store failed are left out of both maps and never published. A row is handed to
    // the publisher only after its append has returned.
    hooks.reported = [&](const QByteArray&, const EventRow& row, const Status& stored) {
        if (!stored) return;
        crAt[eventId(root, row)] = cr;
        committedAt[eventId(root, row)] = Steady::now();
        publisher.eventStored(row);
    };
    auto next = Steady::now();
    for (int i = 0; i < kLines; ++i) {
        std::this_thread::sleep_until(next);
        next += kLineGap;
        // The user number i + 1 and the time both change with each line, so no two of the 200
        // lines repeat.
        const QByteArray time = "10:" + QByteArray::number(i / 60 % 60).rightJustified(2, '0') +
                                ":" + QByteArray::number(i % 60).rightJustified(2, '0');
        port.lines.append("12/05 - UTENTE #" + QByteArray::number(i + 1).rightJustified(4, '0') +
                          " CANALE \"B Attivato " + time + "\r\n");
        // The CR time is taken after the line is queued and just before the reader sees it.
        cr = Steady::now();
        reader.onData(port, clock, hooks);
    }
    // Waits up to 10 s for all 200 messages; fewer ends the run with status 1 and the count
    // received.
    if (!subscriber.waitForCount(root + QStringLiteral("/event"), kLines, 10000)) {
        std::fprintf(stderr, "benchmark step failed: %lld of %d messages arrived\n",
                     static_cast<long long>(subscriber.messages().size()), kLines);
        return 1;
    }
    const auto ms = [](Steady::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    std::vector<double> latencies, commits, publishing;
    for (const test::MqttMessage& m : subscriber.messages()) {
        const QString id = QJsonDocument::fromJson(m.payload).object().value("id").toString();
        // Messages whose id was never recorded are skipped.
        if (!crAt.count(id)) continue;
        // The total latency splits at the commit time into a store part and a publishing part,
        // which add up to it.
        latencies.push_back(ms(m.received - crAt[id]));
        commits.push_back(ms(committedAt[id] - crAt[id]));
        publishing.push_back(ms(m.received - committedAt[id]));
    }
    // The publisher is stopped only after every message has arrived and been measured.
    publisher.stop();
    std::printf("%zu events published at the line rate of 9600 baud (one every %lld ms)\n",
                latencies.size(), static_cast<long long>(kLineGap.count()));
    std::printf(
        "CR to message at the subscriber: median %.2f ms, 99th %.2f ms, max %.2f ms "
        "(goal: 99th under 20 ms)\n",
        percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1));
    std::printf("  of which CR to committed row: median %.2f ms, 99th %.2f ms; committed row to "
                "subscriber: median %.2f ms, 99th %.2f ms\n",
                percentile(commits, 0.5), percentile(commits, 0.99), percentile(publishing, 0.5),
                percentile(publishing, 0.99));
    return 0;
}
