# Writes the SHA-256 of the built relay tool and the release public key into a header, rewriting
# it only when it changed.
file(SHA256 "${HELPER}" digest)
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "#pragma once\n#define FERROLUNE_HOOK_SHA256 \"${digest}\"\n#define FERROLUNE_RELEASE_PUBLIC_KEY \"${KEY}\"\n")
