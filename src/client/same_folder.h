// same_folder.h — whether this side's current folder and the server's are
// one and the same (both programs on one computer, or a folder the two
// share), found out with nothing but what the wire already offers.
#pragma once

namespace mirvo {

// True when the two machine descriptions are alike and a marker file made
// in this side's current folder shows in the server's listing of its own.
// The marker has a name nothing else uses, is removed before this returns,
// and never crosses. False when the descriptions differ (no question is
// sent then) or no marker can be made here: then nothing here can be
// written or deleted either.
bool same_folder_as_server();

}  // namespace mirvo
