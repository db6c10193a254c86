#include "ReraziDevara/Snapshot/SnapshotOwnView.h"
