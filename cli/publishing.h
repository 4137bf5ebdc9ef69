#pragma once
// The capture's publishing of live events to an MQTT broker (mqtt/eventpublisher.h) as its
// command line asks for it: --mqtt URL, --mqtt-topic, --mqtt-discovery[=PREFIX], --mqtt-ca and
// the broker's password from KVR220_MQTT_PASSWORD or --mqtt-password-file.

#include <QString>
#include <memory>
#include <optional>

#include "cli/context.h"
#include "mqtt/eventpublisher.h"

namespace kvr::cli {

// What is wrong with the publishing options, checked before anything is opened: bad usage.
std::optional<QString> checkPublishingOptions(const Invocation& inv);

// The publisher of the capture, not started, its reports going to the log; null without
// --mqtt. `exit` is kDone, or the exit code once it has said why there is none.
std::unique_ptr<EventPublisher> makePublisher(const Context& ctx, int* exit);

}  // namespace kvr::cli
