#!/usr/bin/env python3
"""The group-room commands as a second Tovik speaks them, for a test peer (ipmsg_peer.Peer with an
extended MAC text): the 616-byte group record, bodies enciphered with Blowfish (CBC, zero vector,
PKCS#5 padding) under the sender's MAC text, and the binary body length in the extended header.

Body forms: marked "QUNMSGMARK#%08x#payload", short "%08x|#", id list "QUNMSGMARK#" + "%08x#" each."""

import struct

from ipmsg_peer import build_packet, gbk

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:  # older releases keep it among the algorithms
    from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, modes

GROUP_MESSAGE = 0x400023
INVITE = 0x2000C5
JOINED = 0xC6
REMOVED = 0xC7
LEFT = 0xC8
RECORD = 0x2000C9
LIST_QUERY = 0xCA
LIST_ANSWER = 0xCB
DIALUP_OPTION = 0x10000

RECORD_FORMAT = "<I50s64s256s68s68s16s16s2sddiii16s12s16s"
assert struct.calcsize(RECORD_FORMAT) == 616


def record(group_id, name, owner, modified, notice="", keeper="", mode=0, members=0, unread=0):
    return struct.pack(RECORD_FORMAT, group_id, gbk(name), b"", gbk(notice), gbk(owner), gbk(owner), b"", b"",
                       b"", 46000.0, modified, members, unread, mode, keeper.encode(), b"", b"")


def read_record(data):
    fields = struct.unpack(RECORD_FORMAT, data)
    text = lambda raw: raw.split(b"\0", 1)[0].decode("gbk")  # noqa: E731
    return {"id": fields[0], "name": text(fields[1]), "notice": text(fields[3]), "owner": text(fields[4]),
            "modified": fields[10],
            "members": fields[11], "unread": fields[12], "mode": fields[13], "keeper": text(fields[14])}


def encipher(key, text):
    padder = padding.PKCS7(64).padder()
    plain = padder.update(gbk(text) + b"\0") + padder.finalize()
    encryptor = Cipher(Blowfish(key.encode()), modes.CBC(bytes(8))).encryptor()
    return encryptor.update(plain) + encryptor.finalize()


def decipher(key, data):
    decryptor = Cipher(Blowfish(key.encode()), modes.CBC(bytes(8))).decryptor()
    plain = decryptor.update(data) + decryptor.finalize()
    unpadder = padding.PKCS7(64).unpadder()
    return (unpadder.update(plain) + unpadder.finalize()).split(b"\0", 1)[0].decode("gbk")


def marked(group_id, payload=""):
    return "QUNMSGMARK#%08x#%s" % (group_id, payload)


def short(group_id):
    return "%08x|#" % group_id


def id_list(*group_ids):
    return "QUNMSGMARK#" + "".join("%08x#" % group_id for group_id in group_ids)


def datagram(packet_no, user, host, mac, command, text, extension=b""):
    """One group command whose extended header carries mac and the cipher's length."""
    cipher = encipher(mac, text)
    version = b"1_qzh4_0#128#%s#0#0#%d#2.5a" % (mac.encode(), len(cipher))
    return build_packet(packet_no, user, host, command, b"", version) + cipher + b"\0" + extension


def send(peer, mac, to, command, text, extension=b"", port=None):
    """One group command from the peer (to the peer's own port unless another is given)."""
    peer.send_raw(to, datagram(peer.next_packet_no(), peer.user, peer.host, mac, command, text, extension), port=port)


def unpack(packet):
    """(MAC text, deciphered body, extension bytes) of a received group command."""
    fields = packet.raw.split(b":", 5)
    version = fields[0].split(b"#")
    mac, binary = version[2].decode(), int(version[5])
    body = packet.extra
    return mac, decipher(mac, body[:binary]), body[binary + 1:]
