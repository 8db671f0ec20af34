// folder_page.h -- the folder to install into: typed or picked, checked, with the space it needs and has
#pragma once

#include "engine/install_folder.h"
#include "ui/base_page.h"

// Keeps Next greyed, and says why, while the folder cannot take the
// installation; leaving forward makes it the installation folder.
class CFolderPage : public CBasePage {
public:
    explicit CFolderPage(const PageDefinition& page) : CBasePage(page) {}

    bool OnShow() override;
    bool CanLeave() override;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Initialize();
    void Browse();
    // Checks the folder of the edit box and shows the outcome; true when
    // it can take the installation.
    bool Check();

    PathRoom room_;
    VN::WString folder_;  // the edit box's folder as the installation records it
};
