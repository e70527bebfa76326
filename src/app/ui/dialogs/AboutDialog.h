#pragma once
// AboutDialog, the about box: the program's name and version, its licence statement, the homepage and
// the support forum as links, and a donation button. Links open in the browser through openWebAddress.
#include <QDialog>
#include <QPushButton>
#include <string>

class QLabel;

// Opens a web address (the scheme may be missing) in the browser; when no browser takes it, a
// message says so. False when nothing was opened.
bool openWebPage(std::string address, QWidget* parent);

// The donation button: drawn here (a heart and its caption), no picture from elsewhere.
class DonationButton : public QPushButton {
    Q_OBJECT
public:
    explicit DonationButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // Label1(index) by the design's indexes (0 name, 1 version, 2 homepage address, 3 licence,
    // 8 "Homepage:", 11 "Forum", 12 "Support:"); nullptr for others.
    QLabel* label(int index) const;
    // Image2(index): 1 the German donation button, 0 every other language's.
    DonationButton* donationButton(int index) const {
        return index == 1 ? m_donationButtons[1] : m_donationButtons[0];
    }
    QPushButton* okButton() const { return m_okButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onLabelClicked(int index);
    void onDonationClicked();

    QLabel* m_labels[13] = {};
    DonationButton* m_donationButtons[2] = {};
    QPushButton* m_okButton = nullptr;
};
