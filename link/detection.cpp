#include "link/detection.h"

#include "base/settings.h"
#include "link/linesettings.h"
#include "link/unitlink.h"

namespace kvr {

// Detection speaks to a console whose language it does not know yet: no word of it is needed.

bool leavePrompt(BytePort& port, Clock& clock, const ConsoleLimits& limits) {
    Console console(port, clock, {}, limits);
    for (int round = 0; round <= limits.maxResends; ++round) {
        console.drain();
        if (!console.send(token::kEsc)) return false;
        console.awaitAny({token::kTop}, limits.wakeMs);
        if (!console.buffer().isEmpty()) return true;
    }
    return false;
}

bool wakeFromAnywhere(BytePort& port, Clock& clock, const ConsoleLimits& limits,
                      QByteArray& prompt) {
    Console console(port, clock, {}, limits);
    for (int round = 0; round <= limits.maxResends; ++round) {
        console.drain();
        if (!console.send(token::kEsc) || !console.send(token::kTab)) return false;
        console.awaitAny({token::kBackspaces, token::kMenu}, limits.wakeMs);
        if (console.has(token::kBackspaces)) {
            prompt = console.buffer();
            return true;
        }
        // Only a menu says the console is still climbing; silence or noise ends the attempt.
        if (!console.has(token::kMenu)) return false;
    }
    return false;
}

bool chkConKVR(BytePort& conKvr, Clock& clock, int port, int language, const QString& settings,
               const ConsoleLimits& limits, Status* opened) {
    if (!conKvr.isOpen()) {
        Status s = conKvr.open(port, settings);
        const bool ok = s.isOk();
        if (opened) *opened = std::move(s);
        if (!ok) return false;
    }

    QByteArray prompt;
    bool found = false;
    if (wakeFromAnywhere(conKvr, clock, limits, prompt)) {
        const int heard = consoleLanguage(prompt);
        // A console that never leaves its prompt would keep the unit from printing events.
        found = leavePrompt(conKvr, clock, limits) && heard == language;
    }
    if (!found) {
        conKvr.close();
        return false;
    }
    // One more ESC, so that the console surely stands at "]"; a port that fails says so at the
    // next conversation.
    (void)conKvr.write(token::kEsc);
    return true;
}

std::array<bool, 9> PortScanner::presence() {
    present_ = {};
    denied_.clear();
    for (int p = 1; p <= 8; ++p) {
        port_.close();
        const Status s = port_.open(p, unitSettings().first());
        present_[std::size_t(p)] = s.isOk();
        if (s.code() == Code::PortDenied) denied_.append(s.file());
        port_.close();
    }
    return present_;
}

ScanResult PortScanner::scan(const Callbacks& callbacks) {
    presence();
    int count = 0;
    for (int p = 1; p <= 8; ++p) count += present_[std::size_t(p)] ? 1 : 0;
    callbacks.start(4 * count);

    ScanResult result;
    result.denied = denied_;
    for (int p = 1; p <= 8 && !result.found() && callbacks.goingOn(); ++p) {
        if (!present_[std::size_t(p)]) continue;
        probe(p, callbacks, result);
        if (result.found()) result.port = p;
    }
    return result;
}

void PortScanner::probe(int port, const Callbacks& callbacks, ScanResult& result) {
    //   PC: TAB (at each speed)   unit: "...INTRODURRE PASSWORD: ........" (the "." is enough)
    //   (one second of quiet)
    //   PC: ESC                   unit: "\r\n]"
    if (!port_.open(port, unitSettings().first())) return;
    Console console(port_, clock_, {}, limits_);
    for (const QString& settings : unitSettings()) {
        (void)port_.setSettings(settings);
        console.drain();
        (void)console.send(token::kTab);
        if (console.awaitAny({QByteArrayLiteral(".")}, limits_.echoMs)) {
            result.language = consoleLanguage(console.buffer());
            result.settings = port_.settings();
            clock_.sleepMs(1000);
            leavePrompt(port_, clock_, limits_);
            break;
        }
        callbacks.step();
        if (!callbacks.goingOn()) break;
    }
    port_.close();
}

}  // namespace kvr

namespace kvr {

void chkConKVR(UnitLink& link, const Impostazioni& imp, QObject* context,
               std::function<void(bool found)> done) {
    chkConKVR(link, imp, context,
              [done = std::move(done)](bool found, const Status&) { done(found); });
}

void chkConKVR(UnitLink& link, const Impostazioni& imp, QObject* context,
               std::function<void(bool found, const Status& opened)> done) {
    struct Outcome {
        bool found = false;
        Status opened;
    };
    auto outcome = std::make_shared<Outcome>();
    link.run(
        [outcome, port = imp.NumCom, language = imp.Lingua,
         settings = imp.Settings](LinkSession& s) {
            outcome->found =
                chkConKVR(s.conKvr, s.clock, port, language, settings, {}, &outcome->opened);
            return Status::ok();
        },
        context,
        [outcome, done = std::move(done)](Status) { done(outcome->found, outcome->opened); });
}

}  // namespace kvr
