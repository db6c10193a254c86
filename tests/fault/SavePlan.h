#pragma once

#include "core/records/ServerProfile.h"

#include <QList>

// What the profile writer saves, one save after the other, so that the test that
// kills it can tell exactly which list servers.json must hold. Save number n puts
// the profile of slot n % slotCount in place: it is appended while the list is
// shorter, renamed afterwards. Names vary in length so that a torn write could
// not pass for a whole one.
namespace SavePlan {

inline constexpr int slotCount = 3;

// The profile as save number n leaves it.
ServerProfile savedBy(int n);

// The whole list after save number n; the empty list for n < 0 (no save yet).
QList<ServerProfile> listAfter(int n);

} // namespace SavePlan
