#pragma once
// fmAgenda: the employees' agenda ("Agenda"): three days from today, one column per ticked
// employee, half-hour slots of the working day (08:00 to 18:00). An appointment that stands
// for an occurrence is edited and deleted through the occurrence dialog; a double click on an
// empty slot makes a new occurrence with that employee, start and finish; a plain appointment
// is edited in a small dialog of its own. No recurrence and no reminders.

#include "shell/fm.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

class T_fmAgenda;

// The day view: days side by side, each split into the visible employees' columns.
class TAgendaDia : public QWidget {
    Q_OBJECT
public:
    explicit TAgendaDia(T_fmAgenda *agenda);
    static constexpr int Dias = 3;
    static constexpr int PrimeiraHora = 8, UltimaHora = 18, MinutosPorLinha = 30;
    // The rectangle of a slot: day 0..2, visible employee column, slot from the day's first hour.
    QRect Retangulo(int Dia, int Coluna, int Linha) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool posicao(const QPoint &p, int &dia, int &coluna, int &linha) const;
    T_fmAgenda *agenda_;
};

class T_fmAgenda : public T_fm {
    Q_OBJECT
public:
    explicit T_fmAgenda(QWidget *parent = nullptr);
    ~T_fmAgenda() override;

    struct TFuncionario {
        int Codigo = 0;
        QString Nome;
        bool Visivel = false;
    };
    struct TCompromisso {
        int Codigo = 0;
        int Funcionario = 0;
        QDateTime Inicio, Fim;
        QString Descricao;
        int Ocorrencia = 0;
    };

    // The employees in their order; the visible ones have a column.
    QList<TFuncionario> Funcionarios;
    QList<TCompromisso> Compromissos;
    QDate PrimeiroDia;
    int Selecionado = -1;   // index into Compromissos

    QList<int> Visiveis() const;   // indexes into Funcionarios
    // Reads the appointments of the three days again.
    void Reabre();
    // What a double click on a slot does: the appointment there, else a new occurrence.
    void AbreHorario(int Funcionario, const QDateTime &Inicio, const QDateTime &Fim);
    // Deletes the selected appointment (its occurrence through the occurrence dialog).
    void ExcluiSelecionado();
    // The status text.
    QString TextoDoStatus() const;

    QListWidget *lbFuncionarios;
    QPushButton *buConfigurar;
    TAgendaDia *agDia;
    QLabel *laStatus;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void carregaFuncionarios();
    void preencheLista();
    void configurar();
    void editaSimples(int Indice);
    void guardaMarcados();
    QTimer *relogio_;
    int ultimoTotal_ = -1;
};
