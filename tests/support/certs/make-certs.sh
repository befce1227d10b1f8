#!/usr/bin/env bash
# Regenerates the test CA and the server certificates that the HTTPS test server presents.
# The results are committed; the build never runs this. Run it from anywhere:
#   tests/support/certs/make-certs.sh
set -euo pipefail
cd "$(dirname "$0")"

days=36500
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

newkey() {
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1"
}

# The CA that tests trust through TAVRINEL_CA_FILE. Nothing else knows it.
newkey ca.key
openssl req -x509 -new -key ca.key -sha256 -days "$days" -subj "/CN=Tavrinel2 Test CA" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash" \
    -out ca.pem

# sign NAME CN SAN: a server certificate NAME.pem with key NAME.key, signed by the CA.
sign() {
    local name=$1 cn=$2 san=$3
    newkey "$name.key"
    openssl req -new -key "$name.key" -subj "/CN=$cn" -out "$work/$name.csr"
    cat > "$work/$name.ext" <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$san
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EXT
    openssl x509 -req -in "$work/$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial \
        -CAserial "$work/ca.srl" -sha256 -days "$days" -extfile "$work/$name.ext" -out "$name.pem"
}

sign server 127.0.0.1 "IP:127.0.0.1,DNS:localhost"
# Same CA, but a name that no test connects to: for the host-name check.
sign wrong-name wrong.example "DNS:wrong.example"

openssl verify -CAfile ca.pem server.pem wrong-name.pem
