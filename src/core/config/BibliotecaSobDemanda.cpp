#include "core/config/BibliotecaSobDemanda.h"

#include "core/values/Exception.h"

#include <QtCore/QString>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace SobDemanda {

void *Funcao(const char *biblioteca, const char *nome)
{
    // Opened once for the whole run and never closed: the functions found stay valid.
    static std::mutex trava;
    static std::map<std::string, void *> abertas;
    void *aberta = nullptr;
    {
        const std::lock_guard<std::mutex> guarda(trava);
        void *&h = abertas[biblioteca];
        if (!h) h = dlopen(biblioteca, RTLD_NOW | RTLD_LOCAL);
        aberta = h;
    }
    if (!aberta)
        throw Exception(QStringLiteral("Desculpe, a biblioteca '%1' não foi encontrada neste computador (%2).\n"
                                       "Peça ao administrador do sistema que instale o pacote dela e tente de novo.")
                            .arg(QString::fromUtf8(biblioteca), QString::fromLocal8Bit(dlerror())));
    // With the library's handle, the search starts in the library itself: never this
    // program's function of the same name.
    void *funcao = dlsym(aberta, nome);
    if (!funcao)
        throw Exception(QStringLiteral("Desculpe, a biblioteca '%1' deste computador não tem a função '%2': a versão "
                                       "instalada é antiga demais.\nPeça ao administrador do sistema que a atualize e "
                                       "tente de novo.")
                            .arg(QString::fromUtf8(biblioteca), QString::fromUtf8(nome)));
    return funcao;
}

} // namespace SobDemanda
