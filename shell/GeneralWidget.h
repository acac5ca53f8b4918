#pragma once

#include "QBasePreferWgt.h"
#include "TKProDefine.h"

class QLabel;
class QTKCheckBox;
class QTKSDComboBox;

// The General preference page: the interface language, automatic update
// checks and the log. A picked language is previewed in the dialog at once
// and stored only on OK.
class GeneralWidget : public QBasePreferWgt
{
    Q_OBJECT

public:
    explicit GeneralWidget(QWidget* parent = nullptr);

    void retranslateUi() override;
    void saveSetting() override;
    QString getTagName() const override;
    int getWgtHeight() const override;
    void resetDefault() override;
    void resetControlLocation() override;

    // The list shows another language than the page was opened with (OK pressed or not).
    bool getChangeLanguage() const;

signals:
    void sendUpdate(bool on);
    void sendLanguageType(TK_PRO::LanguageType type);
    void emitLangugeChangeSet(bool changed);
    void emitLogEnable(bool on);

public slots:
    void languageChange(int index);

private:
    void InitBtn();
    void InitLanguage();

    bool m_shownAutoUpdate = true;
    bool m_shownLogs = true;
    int m_shownLanguage = 0;
    QLabel* m_languageLabel;
    QTKSDComboBox* m_languageList;
    QTKCheckBox* m_autoUpdate;
    QTKCheckBox* m_logs;
};
