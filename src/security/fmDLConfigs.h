#pragma once
// fmDLConfigs: the rows of the shared settings store (Computadores_Configs) edited directly,
// below every settings dialog: which computer, the key, the edit date and the value as text,
// number or memo. An administrator's tool: the right is asked of the database when the window
// opens and again before each row is written or deleted.

#include "shell/fm.h"

class QPushButton;
class QToolButton;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TDBMemo;
class TDataSource;
class TQuery;

class T_fmDLConfigs : public T_fm {
    Q_OBJECT
public:
    // Raises for anyone but an authenticated administrator (fmDLSQL::ExigeAdministrador).
    explicit T_fmDLConfigs(QWidget *parent = nullptr);

    TQuery *tbConfigs;
    TQuery *qyComputadores;
    TDataSource *dsConfigs;
    TDataSource *dsComputadores;
    TDBGrid *dgConfigs;
    // The navigator: first, previous, next, last, insert, delete, edit, post, cancel, refresh.
    QToolButton *nvPrimeiro, *nvAnterior, *nvProximo, *nvUltimo, *nvIncluir, *nvExcluir, *nvEditar, *nvGravar,
        *nvCancelar, *nvAtualizar;
    TDBEdit *edComputador;
    TDBLookupComboBox *lcComputador;
    TDBEdit *edChave, *edDataDeEdicao, *edValorString, *edValorReal;
    TDBMemo *meValorMemo;
    QPushButton *buFiltrar;

protected:
    void FormShow() override;

private:
    void atualizaNavegador();
    void exclui();
};
