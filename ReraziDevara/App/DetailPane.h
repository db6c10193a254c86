#pragma once

#include <QColor>
#include <QScrollArea>

class DetailFooter;
class DetailHeader;
class EmptyState;
class ErrorBox;
class LogSection;
class SampleSection;

// The scrolling right-hand pane: the empty state, or the selected server's details.
class DetailPane : public QScrollArea {
public:
    DetailPane(const QColor& accent, QWidget* parent = nullptr);

    // Shows the details when a profile is selected, the empty state otherwise.
    void showDetails(bool profileSelected);
    void scrollToTop();

    EmptyState* emptyState() const { return m_empty; }
    DetailHeader* header() const { return m_header; }
    ErrorBox* errorBox() const { return m_errorBox; }
    SampleSection* sample() const { return m_sample; }
    LogSection* logs() const { return m_logs; }
    DetailFooter* footer() const { return m_footer; }

private:
    QWidget* m_content;
    EmptyState* m_empty;
    QWidget* m_details;
    DetailHeader* m_header;
    ErrorBox* m_errorBox;
    SampleSection* m_sample;
    LogSection* m_logs;
    DetailFooter* m_footer;
};
