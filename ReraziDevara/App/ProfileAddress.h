#pragma once

#include <QString>

struct ServerProfile;

// "user@host:port", the port in plain decimal without grouping.
QString profileAddress(const ServerProfile& profile);
