#pragma once

// The settings window, TForm5 ("Настройки"), and Setting.ini.

#include "windows/faces.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TForm5;
}

// The settings window. Its controls are the live settings: every command reads
// the control it needs when it needs it. Setting.ini carries them between runs.
class TForm5 : public QWidget, public SettingsWindowFace {
    Q_OBJECT
public:
    explicit TForm5(QWidget *owner);
    ~TForm5() override;

    // The face the other windows see.
    QWidget *widget() override { return this; }
    bool xmlProxyMode() const override;
    QString userSearchAddress() const override;
    bool broadFrequency() const override;
    bool openBriefFolder() const override;
    bool analyseCompetitors() const override;
    bool searchApiMode() const override;
    void loadSettings() override;

private:
    // "Сохранить": writes the controls into Setting.ini (when Edit1 is not
    // empty and the file exists), then hides the window.
    void Button1Click();

    std::unique_ptr<Ui::TForm5> ui;
};
