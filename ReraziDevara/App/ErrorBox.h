#pragma once

#include "ReraziDevara/App/RoundedPanel.h"

#include <QString>

#include <optional>

class WrappingText;

// The selected server's last error, on a faint red panel; present only with one.
class ErrorBox : public RoundedPanel {
public:
    explicit ErrorBox(QWidget* parent = nullptr);

    void setError(const std::optional<QString>& error);

private:
    WrappingText* m_text;
};
