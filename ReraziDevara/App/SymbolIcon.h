#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The window's five symbols ("server.rack", "arrow.clockwise", "plus", "clock",
// "waveform.path") from the desktop's icon theme, or drawn in tint when the theme
// has no usable image for them.
QIcon symbolIcon(const QString& symbol, const QColor& tint);

// The application's own icon: the desktop's installed one, or a drawn server rack.
QIcon applicationIcon(const QColor& tint);
