"""Bitcoin addresses in their Base58Check form, made up for the sandbox and checked on sends."""

import hashlib

_ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
_P2PKH, _P2SH = 0x00, 0x05


def _checksum(payload):
    return hashlib.sha256(hashlib.sha256(payload).digest()).digest()[:4]


def _encode(data):
    number = int.from_bytes(data, "big")
    text = ""
    while number:
        number, digit = divmod(number, 58)
        text = _ALPHABET[digit] + text
    zeros = len(data) - len(data.lstrip(b"\0"))
    return "1" * zeros + text


def _decode(text):
    number = 0
    for char in text:
        digit = _ALPHABET.find(char)
        if digit < 0:
            return None
        number = number * 58 + digit
    zeros = len(text) - len(text.lstrip("1"))
    body = number.to_bytes((number.bit_length() + 7) // 8, "big") if number else b""
    return b"\0" * zeros + body


def make_address(rng):
    """A well-formed pay-to-key-hash address from 20 random bytes of rng."""
    payload = bytes([_P2PKH]) + rng.randbytes(20)
    return _encode(payload + _checksum(payload))


def is_valid(address):
    """True for a Base58Check address of version 0 or 5 with a good checksum."""
    if not isinstance(address, str) or not 26 <= len(address) <= 35:
        return False
    data = _decode(address)
    if data is None or len(data) != 25 or data[0] not in (_P2PKH, _P2SH):
        return False
    return _checksum(data[:21]) == data[21:]


def make_private_key(rng):
    """An uncompressed-key WIF text (version 0x80); the sandbox only needs it to look the part."""
    payload = bytes([0x80]) + rng.randbytes(32)
    return _encode(payload + _checksum(payload))
