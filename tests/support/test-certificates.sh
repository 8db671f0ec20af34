#!/usr/bin/env bash
# test-certificates.sh DIR -- a throw-away code-signing CA and leaf for tests, made afresh by openssl:
#   ca.pem              the CA certificate (for osslsigncode verify -CAfile)
#   leaf.pem, leaf.key  the signer's certificate and EC key (PEM)
#   leaf.p12, pass.txt  the same in PKCS#12, with the password in pass.txt (mode 600)
#   tsa.pem, tsa.key,   a timestamp authority under the same CA, and its configuration
#   tsa.cnf             for `openssl ts -reply` (tests/support/tsa-server.py serves it)
# Nothing here is secret: every run makes new keys that sign only test files.
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
umask 077
ec() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }
ec ca.key
openssl req -x509 -new -key ca.key -out ca.pem -days 3 -subj "/CN=vnis test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
ec leaf.key
openssl req -new -key leaf.key -out leaf.csr -subj "/CN=vnis test publisher"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >leaf.ext
openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out leaf.pem -days 2 \
    -extfile leaf.ext 2>/dev/null
printf 'test pass $1 "x"\n' >pass.txt
openssl pkcs12 -export -inkey leaf.key -in leaf.pem -out leaf.p12 -passout file:pass.txt
ec tsa.key
openssl req -new -key tsa.key -out tsa.csr -subj "/CN=vnis test timestamps"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n' >tsa.ext
openssl x509 -req -in tsa.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out tsa.pem -days 2 \
    -extfile tsa.ext 2>/dev/null
cat >tsa.cnf <<CNF
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = $PWD/tsa.serial
crypto_device = builtin
signer_cert = $PWD/tsa.pem
signer_key = $PWD/tsa.key
certs = $PWD/ca.pem
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
CNF
echo 01 >tsa.serial
rm -f leaf.csr leaf.ext tsa.csr tsa.ext ca.srl

# A PKCS#11 token (SoftHSM 2) holding the leaf's key, when softhsm2 is installed:
#   softhsm2.conf       point SOFTHSM2_CONF here; tokens live in tokens/
#   pin.txt             the user PIN
#   key URI             pkcs11:token=vnis-test;object=leaf;type=private
if command -v softhsm2-util >/dev/null; then
    mkdir -p tokens
    printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$PWD" >softhsm2.conf
    printf '4321\n' >pin.txt
    export SOFTHSM2_CONF=$PWD/softhsm2.conf
    softhsm2-util --init-token --free --label vnis-test --pin 4321 --so-pin 87654321 >/dev/null
    openssl pkcs8 -topk8 -nocrypt -in leaf.key -out leaf.p8
    softhsm2-util --import leaf.p8 --token vnis-test --label leaf --id 01 --pin 4321 >/dev/null
    rm -f leaf.p8
fi
