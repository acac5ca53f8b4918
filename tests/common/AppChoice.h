#pragma once

#include "QTransferSubject.h"

// The chosen app and kind of project, told to the attached pages as the page switcher does.
class AppChoice : public QTransferSubject
{
public:
    explicit AppChoice(int app = 1, int project = 2)
        : m_app(app)
        , m_project(project)
    {
    }
    void setAppType(int app)
    {
        m_app = app;
        notify();
    }
    int appType() override { return m_app; }
    int projectype() override { return m_project; }

private:
    int m_app;
    int m_project;
};
