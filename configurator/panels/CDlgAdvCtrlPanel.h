#pragma once
// The advanced page: the 500 Hz and 1000 Hz buttons and the response time button with its
// menu, coupled so that 500 Hz goes with 2 ms and 1000 Hz with 1 ms.

#include <QStringList>

#include "configurator/panels/SettingsPanel.h"

namespace kestrava {

class StringTable;

class CDlgAdvCtrlPanel : public SettingsPanel {
    Q_OBJECT
  public:
    // The page's texts: index i holds text 300 + i.
    static constexpr int kFirstText = 300;
    static constexpr int kTextCount = 9;

    CDlgAdvCtrlPanel(SettingsRecord& working, QWidget* parent);
    CDlgAdvCtrlPanel(const StringTable& table, SettingsRecord& working, QWidget* parent);

    void PutSettingToControl() override;
    // A response menu item chosen (ids 2001 .. 2004).
    void OnMenuChoice(quint32 id);

    CBitmapBtn* Rate500Button() const { return rate500_; }
    CBitmapBtn* Rate1000Button() const { return rate1000_; }
    CBitmapBtn* ResponseButton() const { return response_; }
    const QStringList& Texts() const { return texts_; }

  protected:
    void PaintTexts(QPainter& painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowResponseMenu();
    void ShowProfile();

    QStringList texts_;
    CBitmapBtn* rate500_ = nullptr;
    CBitmapBtn* rate1000_ = nullptr;
    CBitmapBtn* response_ = nullptr;
};

}  // namespace kestrava
