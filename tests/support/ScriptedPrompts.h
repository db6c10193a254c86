#pragma once

#include "ReraziDevara/Model/OstrelPrompts.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Answers the model's questions from the test and keeps every question asked.
class ScriptedPrompts final : public OstrelPrompts {
public:
    Answer alert(const Alert& alert) override {
        alerts.append(alert);
        return onAlert ? onAlert(alert) : Answer::dismissed;
    }

    std::optional<QString> chooseFile(const FileChoice& choice) override {
        fileChoices.append(choice);
        return fileAnswer;
    }

    // Called for every alert; without it every alert is dismissed.
    std::function<Answer(const Alert&)> onAlert;
    // What every file choice answers.
    std::optional<QString> fileAnswer;

    QList<Alert> alerts;
    QList<FileChoice> fileChoices;
};

// An onAlert that gives answer to every alert.
inline std::function<OstrelPrompts::Answer(const OstrelPrompts::Alert&)>
answerAll(OstrelPrompts::Answer answer) {
    return [answer](const OstrelPrompts::Alert&) { return answer; };
}
