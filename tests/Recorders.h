#pragma once

#include "Dialogs.h"
#include "Shell.h"

#include <QList>
#include <QStringList>

// Records the boxes, beeps and shell calls of the code under test for as
// long as it lives, in place of the real ones, and puts back what it found
// when it goes: a failed compare that ends a test early cannot leave a fake
// installed for the next one.
class Recorders {
public:
    Recorders()
        : m_presenter(Platform::SetBoxPresenter([this](const Platform::BoxRequest& r) {
            requests.append(r);
            boxes.append(r.text);
            kinds.append(r.kind);
        }))
        , m_beeper(Platform::SetBeeper([this] { ++beeps; }))
        , m_shellHandler(Platform::SetShellHandler([this](const Platform::ShellRequest& r) {
            shell.append(r);
            return shellResult;
        }))
    {
    }
    ~Recorders()
    {
        Platform::SetShellHandler(std::move(m_shellHandler));
        Platform::SetBeeper(std::move(m_beeper));
        Platform::SetBoxPresenter(std::move(m_presenter));
    }
    Recorders(const Recorders&) = delete;
    Recorders& operator=(const Recorders&) = delete;

    QList<Platform::BoxRequest> requests; // the boxes shown, in order
    QStringList boxes; // their texts
    QList<Platform::BoxKind> kinds; // and their kinds
    int beeps = 0;
    QList<Platform::ShellRequest> shell; // the shell calls made
    int shellResult = Platform::ShellSuccess; // what each shell call returns

private:
    Platform::BoxPresenter m_presenter;
    Platform::Beeper m_beeper;
    Platform::ShellHandler m_shellHandler;
};
