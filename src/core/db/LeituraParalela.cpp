#include "core/db/LeituraParalela.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <stdexcept>
#include <mutex>
#include <thread>

namespace {

std::atomic<int> g_esperaOciosa{15000};

struct TPedido {
    QString conexao, sql;
    QVariantList parametros;
    TLeituraParalela::TCadaLinha cadaLinha;
    TLeituraParalela::TPasso antes, depois;
    std::promise<TSqlRows> linhas;
};

// The thread that keeps the second connection: it reads the statements given to it in turn,
// and ends, closing its connection, when none came for a while.
class TLeitor {
public:
    static TLeitor &Unico()
    {
        // Made at the first reading, after the program's own connection: it is destroyed, and
        // its thread joined, before the database layer it uses.
        static TLeitor leitor;
        return leitor;
    }

    std::future<TSqlRows> Pede(const QString &Conexao, const QString &Sql, const QVariantList &Parametros,
                               TLeituraParalela::TCadaLinha CadaLinha, TLeituraParalela::TPasso Antes,
                               TLeituraParalela::TPasso Depois)
    {
        auto pedido = std::make_unique<TPedido>();
        pedido->conexao = Conexao;
        pedido->sql = Sql;
        pedido->parametros = Parametros;
        pedido->cadaLinha = std::move(CadaLinha);
        pedido->antes = std::move(Antes);
        pedido->depois = std::move(Depois);
        std::future<TSqlRows> linhas = pedido->linhas.get_future();
        std::lock_guard trava(mutex_);
        fila_.push_back(std::move(pedido));
        if (!vivo_) {
            if (thread_.joinable()) thread_.join();   // ended by its idle time
            vivo_ = true;
            thread_ = std::thread([this] { roda(); });
        }
        aviso_.notify_one();
        return linhas;
    }

    ~TLeitor()
    {
        {
            std::lock_guard trava(mutex_);
            fim_ = true;
        }
        aviso_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    TLeitor() = default;

    void roda()
    {
        std::unique_ptr<TConnection> conexao;
        for (;;) {
            std::unique_ptr<TPedido> pedido;
            {
                std::unique_lock trava(mutex_);
                const bool chegou = aviso_.wait_for(trava, std::chrono::milliseconds(g_esperaOciosa.load()),
                                                    [this] { return fim_ || !fila_.empty(); });
                if (fim_ || !chegou) {
                    // what is still asked for is answered by the callers' own connections
                    for (auto &p : fila_) p->linhas.set_exception(std::make_exception_ptr(std::runtime_error("fim")));
                    fila_.clear();
                    vivo_ = false;
                    break;
                }
                pedido = std::move(fila_.front());
                fila_.pop_front();
            }
            try {
                if (!conexao || conexao->ConnectionString() != pedido->conexao || !conexao->Connected()) {
                    conexao.reset();
                    conexao = std::make_unique<TConnection>(pedido->conexao);
                    conexao->Open();
                }
                if (pedido->cadaLinha) {
                    if (pedido->antes) pedido->antes(*conexao);
                    conexao->SelectEach(pedido->sql, pedido->parametros, pedido->cadaLinha);
                    if (pedido->depois) pedido->depois(*conexao);
                    pedido->linhas.set_value({});
                } else pedido->linhas.set_value(conexao->Select(pedido->sql, pedido->parametros));
                // A SQLite file costs little to open, and a connection kept on it would go on
                // reading a file a restored copy has replaced.
                if (conexao->Provider() == prSQLite) conexao.reset();
            } catch (...) {
                // a connection that failed is opened afresh for the next reading
                conexao.reset();
                pedido->linhas.set_exception(std::current_exception());
            }
        }
        conexao.reset();
    }

    std::mutex mutex_;
    std::condition_variable aviso_;
    std::deque<std::unique_ptr<TPedido>> fila_;
    std::thread thread_;
    bool vivo_ = false, fim_ = false;
};

} // namespace

TLeituraParalela::TLeituraParalela(TConnection *Conexao, const QString &Sql, const QVariantList &Parametros)
    : TLeituraParalela(Conexao, Sql, Parametros, {}, {})
{
}

TLeituraParalela::TLeituraParalela(TConnection *Conexao, const QString &Sql, const QVariantList &Parametros,
                                   TCadaLinha CadaLinha, std::function<void()> Recomeca, TPasso Antes, TPasso Depois)
    : conexao_(Conexao), sql_(Sql), parametros_(Parametros), cadaLinha_(std::move(CadaLinha)), recomeca_(std::move(Recomeca)),
      antes_(std::move(Antes)), depois_(std::move(Depois))
{
    if (!PodeLerAoLado(conexao_)) return;
    try {
        linhas_ = TLeitor::Unico().Pede(conexao_->ConnectionString(), Sql, Parametros, cadaLinha_, antes_, depois_);
    } catch (const std::system_error &) {
        // no thread to be had: read on the caller's connection
    }
}

TLeituraParalela::~TLeituraParalela()
{
    if (linhas_.valid()) linhas_.wait();
}

TSqlRows TLeituraParalela::Linhas()
{
    if (linhas_.valid()) {
        try {
            return linhas_.get();
        } catch (...) {
            // read again on the caller's connection, which reports what went wrong
        }
    }
    return conexao_->Select(sql_, parametros_);
}

void TLeituraParalela::Espera()
{
    if (linhas_.valid()) {
        try {
            linhas_.get();
            return;
        } catch (...) {
            // the rows seen beside count for nothing: read again on the caller's connection,
            // which reports what went wrong
            if (recomeca_) recomeca_();
        }
    }
    if (antes_) antes_(*conexao_);
    conexao_->SelectEach(sql_, parametros_, cadaLinha_);
    if (depois_) depois_(*conexao_);
}

bool TLeituraParalela::PodeLerAoLado(const TConnection *Conexao)
{
    if (!Conexao || !Conexao->Connected() || Conexao->InTransaction()) return false;
    if (Conexao->Provider() == prPostgreSQL) return true;
    if (Conexao->Provider() != prSQLite) return false;
    const QString fonte = Conexao->DataSource().trimmed();
    return !fonte.isEmpty() && fonte != u":memory:" && !fonte.startsWith(u"file:", Qt::CaseInsensitive);
}

void TLeituraParalela::SetEsperaOciosa(int Milissegundos) { g_esperaOciosa = Milissegundos; }
