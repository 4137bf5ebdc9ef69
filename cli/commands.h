#pragma once
// The commands of kvr220-cli that do one thing and end. Each returns the program's exit code
// and has said what happened by then.

#include "cli/context.h"

namespace kvr::cli {

int download(Context& ctx);
int gaps(Context& ctx);
// The event search, and its report into a PDF file (search.cpp).
int search(Context& ctx);
int report(Context& ctx);
int usersPull(Context& ctx);
int usersList(Context& ctx);
int clockSet(Context& ctx);
int detect(Context& ctx);
// Runs until SIGTERM or SIGINT (capture.cpp).
int capture(Context& ctx);
// What the capture of the folder is doing, for a monitoring check (status.cpp); its exit codes
// are its own: 0 capturing and connected, 1 not connected or silent, 3 no capture running.
int status(Context& ctx);

}  // namespace kvr::cli
