#pragma once
// The commands of kvr220-cli that do one thing and end. Each returns the program's exit code
// and has said what happened by then.

#include "cli/context.h"

namespace kvr {
class ResultReader;
}

namespace kvr::cli {

int download(Context& ctx);
int gaps(Context& ctx);
// The event search, and its report into a PDF file (search.cpp).
int search(Context& ctx);
int report(Context& ctx);
// The files a search writes (--csv, --xlsx) from the result `reader` reads. A result that one
// of them cannot hold (a workbook has room for kMaxWorkbookRows rows) is told before any file
// is written, and is bad usage: the command line asks for what cannot be. A file that cannot be
// written is named with the system's reason. Prints the number of rows when all went well.
int exportSearchResult(const Invocation& inv, ResultReader& reader);
int usersPull(Context& ctx);
int usersList(Context& ctx);
int clockSet(Context& ctx);
int detect(Context& ctx);
// Runs until SIGTERM, SIGINT or SIGHUP (capture.cpp).
int capture(Context& ctx);
// What the capture of the folder is doing, for a monitoring check (status.cpp); its exit codes
// are its own: 0 capturing and connected, 1 not connected or silent, 3 no capture running.
int status(Context& ctx);
// The central store (store.cpp): its tables made or upgraded, one sync of the folder, and the
// search of the store into `resultFile` for search and report (kDone, or the exit code, having
// said why).
int storeInit(Context& ctx);
int sync(Context& ctx);
int searchStore(Context& ctx, const SearchCriteria& criteria, const QString& resultFile,
                SearchOutcome* outcome);

}  // namespace kvr::cli
