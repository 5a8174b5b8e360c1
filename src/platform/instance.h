// instance: the single-instance service of a resident interpreter.
//
// A resident interpreter listens on a Unix-domain socket in a directory
// private to the user ($XDG_RUNTIME_DIR/quillbarrow, else
// /tmp/quillbarrow-<uid>, mode 0700 and owned by the user, or it is not
// trusted); another interpreter that can connect to it knows a copy is
// resident.
#pragma once

namespace qb {

// True when a resident interpreter of this user answers.
bool instanceRunning();
// Starts answering (going resident); failures leave the test answering no.
void instanceListen();
// Stops answering and removes the socket (idempotent).
void instanceClose();

}  // namespace qb
