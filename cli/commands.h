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
// Runs until SIGTERM, SIGINT or SIGHUP (capture.cpp).
int capture(Context& ctx);

}  // namespace kvr::cli
