#include "language/systemerrortext.h"

#include "language/flanguage.h"
#include "platform/systemerror.h"

#include <cerrno>

QString systemErrorText(int code, const FLanguage &language)
{
    if (language.isKorean()) {
        struct Words {
            int code;
            const char *korean;
        };
        static const Words table[] = {
            {EPERM, "허용되지 않는 작업입니다"},
            {ENOENT, "그런 파일이나 폴더가 없습니다"},
            {EINTR, "시스템 호출이 중단되었습니다"},
            {EIO, "입출력 오류입니다"},
            {ENXIO, "그런 장치나 주소가 없습니다"},
            {EBADF, "잘못된 파일 핸들입니다"},
            {EAGAIN, "자원을 잠시 쓸 수 없습니다"},
            {ENOMEM, "메모리가 모자랍니다"},
            {EACCES, "권한이 없습니다"},
            {EBUSY, "장치나 자원이 사용 중입니다"},
            {EEXIST, "파일이 이미 있습니다"},
            {EXDEV, "다른 장치로 옮길 수 없습니다"},
            {ENODEV, "그런 장치가 없습니다"},
            {ENOTDIR, "폴더가 아닙니다"},
            {EISDIR, "폴더입니다"},
            {EINVAL, "잘못된 인수입니다"},
            {ENFILE, "시스템에 열린 파일이 너무 많습니다"},
            {EMFILE, "열린 파일이 너무 많습니다"},
            {EFBIG, "파일이 너무 큽니다"},
            {ENOSPC, "장치에 남은 공간이 없습니다"},
            {EROFS, "읽기 전용 파일 시스템입니다"},
            {EMLINK, "링크가 너무 많습니다"},
            {EPIPE, "연결이 끊어졌습니다"},
            {ENAMETOOLONG, "파일 이름이 너무 깁니다"},
            {ENOTEMPTY, "폴더가 비어 있지 않습니다"},
            {ELOOP, "링크가 너무 여러 번 이어집니다"},
            {EDQUOT, "디스크 할당량을 넘었습니다"},
            {ENOTSUP, "지원하지 않는 작업입니다"},
            {EADDRINUSE, "주소가 이미 사용 중입니다"},
            {ENETUNREACH, "네트워크에 닿을 수 없습니다"},
            {ECONNRESET, "상대가 연결을 끊었습니다"},
            {ETIMEDOUT, "연결 시간이 지났습니다"},
            {ECONNREFUSED, "연결이 거부되었습니다"},
            {EHOSTUNREACH, "호스트에 닿을 수 없습니다"},
        };
        for (const Words &w : table)
            if (w.code == code)
                return QString::fromUtf8(w.korean);
    }
    return systemError(code);
}
