#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>

#include <utility>

class QWidget;

// Does, ahead of time, the font work that a server's first sample would otherwise do
// in the middle of a frame: for every font the widgets under root use (and the view's
// named styles), loads the font and resolves its fallback for Chinese text, and for
// the styles server texts are shown in, the fallback lookups of the isolates placed
// around them. One lookup per turn of the event loop, so that the warm-up itself
// never holds a frame up; it starts once the event loop turns after construction.
class FontWarmup : public QObject {
public:
    explicit FontWarmup(const QWidget& root);

    // Lookups not yet done.
    qsizetype remaining() const { return m_samples.size(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // Each font with a text to measure in it.
    QList<std::pair<QFont, QString>> m_samples;
    QBasicTimer m_timer;
};
