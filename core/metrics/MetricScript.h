#pragma once

#include "core/records/ServerSnapshot.h"

#include <QString>
#include <QStringList>

// The scripts sent to a server and the parser of the metric script's output.
// All pure; parse stamps the snapshot with the current time.
namespace MetricScript {

// Throws ToolError "无效的服务名。" for more than ServerProfile::unitLimit names or a name failing
// ServerProfile::validUnit.
QString build(const QStringList& units);
QString logs(const QString& unit);

// Throws ToolError with one of the protocol's messages.
ServerSnapshot parse(const QString& text);

} // namespace MetricScript
