// installing_page.h -- the page on which the run works: a progress bar, a status line and every action
#pragma once

#include "engine/install_run.h"
#include "ui/base_page.h"
#include "ui/progress_steps.h"

// Starts the run when it is shown and then shows what the run reports. The
// run calls the receiver's operations from its worker thread; each is a
// message sent to a window of this thread, so it has been carried out when
// it returns. At the end the page presses Next for the user.
class CInstallingPage : public CBasePage, public CProgressReceiver {
public:
    explicit CInstallingPage(const PageDefinition& page) : CBasePage(page) {}
    ~CInstallingPage() override;

    bool OnShow() override;

    void SetRange(uint32_t total) override;
    void AddLine(const VN::WString& text, bool step) override;
    void End() override;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Initialize();
    void AppendLine(const VN::WString& text, bool step);

    HWND progress_ = nullptr;
    HWND list_ = nullptr;
    HWND status_ = nullptr;
    // Step lines so far; the bar shows the count before the current line,
    // so it is full with the run's last line.
    int steps_ = 0;
    ProgressSteps shown_;
};
