#pragma once
// Review Update: the view of ReviewFetch, what the new version brings, with the server's own
// message box first when it sends one. Update hands the file list on to the download; Cancel
// ends the update, and any other way of closing asks first.
//
// Choices made here:
// - The layout follows the window's inner size plus the frame of the designed window, so a
//   window manager's thicker frame cannot push the buttons out of sight; sizes stop at zero
//   and nothing moves while the window is minimised.
// - An answer past 1 MiB ends its transfer and counts as the empty, malformed answer.
// - The server's texts are shown as plain text.
#include "update/DialogPrompts.h"
#include "update/InstalledProgram.h"
#include "update/ReviewFetch.h"

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace kurvo {

class frmUpdateReview : public QDialog, private ReviewFetch::View {
    Q_OBJECT
  public:
    frmUpdateReview(QWidget* parent, InstalledProgram& program, Prompts& prompts,
                    UpdateSource updates, std::string version);

    const std::string& strNewVer() const { return review_.Version(); }
    const std::string& FileListText() const { return review_.FileList(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void ShowReview(const std::string& text) override;
    void CloseReview() override { CloseByCode(); }
    void cmdUpdate_Click();
    // Closes without the question, as the buttons and the malformed answer do; only the close
    // box and the system ask.
    void CloseByCode();
    void Arrange();

    InstalledProgram& program_;
    QPlainTextEdit* txtUpdateReview_ = nullptr;
    QPushButton* cmdUpdate_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    DialogPrompts prompts_;
    UpdateSource updates_;
    ReviewFetch review_;
    bool loaded_ = false;
};

} // namespace kurvo
