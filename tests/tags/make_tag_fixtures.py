#!/usr/bin/python3
"""Makes a set of small tagged audio files in every format the tag reader knows, with the text
encodings found in real libraries, and writes the fields each file must read as.

    make_tag_fixtures.py OUT_DIR

ffmpeg makes one short tone per format (an APE file of silence is written here: there is no free
encoder), mutagen writes the tags, and the blocks mutagen cannot write as found in the wild
(ID3v2.2, ID3v1, APEv2 with local-encoding bytes, RIFF INFO, and local-encoding bytes where a
format promises UTF-8) are written here byte by byte. OUT_DIR/expected.json lists every file with
its expected title, artist, album, album artist, track, lyric, cover and ReplayGain values.
"""

import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import zlib

from mutagen.asf import ASF, ASFByteArrayAttribute, ASFUnicodeAttribute
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3, TALB, TIT2, TPE1, TPE2, TRCK, TXXX, USLT
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
from mutagen.oggopus import OggOpus
from mutagen.oggvorbis import OggVorbis
from mutagen.wave import WAVE

# title, artist, album, album artist, track
SONGS = [
    ("晴天", "周杰伦", "叶惠美", "周杰伦", 3),
    ("七里香", "周杰倫", "七里香", "周杰倫", 1),
    ("我的歌聲裡", "曲婉婷", "我的歌聲裡", "曲婉婷", 5),
    ("後來", "劉若英", "我等你", "劉若英", 2),
    ("愛情買賣", "慕容曉曉", "愛情買賣", "慕容曉曉", 12),
    ("童话", "光良", "童话", "光良", 10),
    ("さくら", "森山直太朗", "さくら", "森山直太朗", 11),
    ("Jóga", "Björk", "Homogenic", "Björk", 4),
    ("Hoppípolla", "Sigur Rós", "Takk", "Sigur Rós", 6),
    ("Kickstart My Heart", "Mötley Crüe", "Dr. Feelgood", "Mötley Crüe", 7),
    ("Déjà Vu", "Beyoncé", "B'Day", "Beyoncé", 8),
    ("Plain Song", "Some Band", "First Album", "Some Band", 9),
]

GAIN = "-6.50 dB"
R128_GAIN = "-512"  # -2 dB in Q7.8


def lyric_of(title):
    return f"[00:00.00]{title}\n[00:01.00]第二行"


def encodable(song, codec):
    try:
        for text in song[:4] + (lyric_of(song[0]),):
            text.encode(codec)
    except UnicodeEncodeError:
        return False
    return True


def legacy_songs():
    """(song, codec) pairs of the texts that a tag stores as bytes of a local encoding."""
    pairs = []
    for song in SONGS:
        ascii_only = all(ord(c) < 128 for c in "".join(song[:4]))
        latin = all(ord(c) < 256 for c in "".join(song[:4]))
        if latin and not ascii_only:
            pairs.append((song, "latin-1"))
            continue
        if latin:
            continue
        if encodable(song, "gbk"):
            pairs.append((song, "gbk"))
        if encodable(song, "big5") and any(c in "".join(song[:4]) for c in "倫聲裡後來劉愛情買賣曉"):
            pairs.append((song, "big5"))
    return pairs


def png():
    width = height = 8
    raw = b"".join(b"\0" + b"".join(bytes((30 * x % 256, 200, (255 - 30 * y) % 256)) for x in range(width))
                   for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


COVER = png()

# ---------------------------------------------------------------------------------------------
# Base audio


def make_bases(out):
    bases = {name: os.path.join(out, "base." + name) for name in
             ("mp3", "flac", "aac.m4a", "alac.m4a", "ogg", "opus", "wv", "wma", "wav")}
    common = ["-map_metadata", "-1", "-bitexact"]
    command = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
               "sine=frequency=440:duration=0.4:sample_rate=44100"]
    codecs = {"mp3": ["-c:a", "libmp3lame", "-id3v2_version", "0", "-write_xing", "1"],
              "flac": ["-c:a", "flac"], "aac.m4a": ["-c:a", "aac", "-b:a", "48k"],
              "alac.m4a": ["-c:a", "alac"], "ogg": ["-c:a", "libvorbis", "-q:a", "0"],
              "opus": ["-c:a", "libopus", "-b:a", "24k"], "wv": ["-c:a", "wavpack"],
              "wma": ["-c:a", "wmav2", "-b:a", "32k"], "wav": ["-c:a", "pcm_s16le"]}
    for name, path in bases.items():
        command += codecs[name] + common + [path]
    subprocess.run(command, check=True)
    # Five minutes at a low rate: a file whose middle a read of its first and last bytes leaves out.
    long_command = ["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=300:sample_rate=8000"]
    for name, codec in (("long.mp3", ["-c:a", "libmp3lame", "-b:a", "8k", "-id3v2_version", "0"]),
                        ("long.m4a", ["-c:a", "aac", "-b:a", "16k"])):
        bases[name] = os.path.join(out, "base." + name)
        long_command += codec + common + [bases[name]]
    subprocess.run(long_command, check=True)
    bases["ape"] = os.path.join(out, "base.ape")
    with open(bases["ape"], "wb") as f:
        f.write(ape_silence(0.4))
    return bases


def ape_silence(seconds, rate=44100, channels=2):
    """A Monkey's Audio file (version 3.99) whose every frame is flagged as stereo silence."""
    blocks_per_frame = 73728
    total = int(seconds * rate)
    frames = (total + blocks_per_frame - 1) // blocks_per_frame
    final_blocks = total - (frames - 1) * blocks_per_frame
    first = 52 + 24 + 4 * frames
    frame_bodies = []
    for i in range(frames):
        blocks = final_blocks if i == frames - 1 else blocks_per_frame
        crc = zlib.crc32(bytes(blocks * channels * 2)) >> 1
        frame_bodies.append(struct.pack("<II", crc | 0x80000000, 3) + bytes(8))
    audio = b"".join(frame_bodies)
    descriptor = b"MAC " + struct.pack("<HHIIIIIII", 3990, 0, 52, 24, 4 * frames, 0, len(audio), 0, 0) + bytes(16)
    header = struct.pack("<HHIIIHHI", 2000, 32, blocks_per_frame, final_blocks, frames, 16, channels, rate)
    seek = b"".join(struct.pack("<I", first + 16 * i) for i in range(frames))
    return descriptor + header + seek + audio


# ---------------------------------------------------------------------------------------------
# Tag blocks written byte by byte


def ape_tag(items):
    """An APEv2 tag with header and footer; items are (key, bytes, binary)."""
    body = b"".join(struct.pack("<II", len(value), 2 if binary else 0) + key.encode("ascii") + b"\0" + value
                    for key, value, binary in items)
    size = len(body) + 32
    header = b"APETAGEX" + struct.pack("<IIII", 2000, size, len(items), 0xA0000000) + bytes(8)
    footer = b"APETAGEX" + struct.pack("<IIII", 2000, size, len(items), 0x80000000) + bytes(8)
    return header + body + footer


def id3v1(song, codec):
    def field(text, size):
        data = text.encode(codec)[:size]
        return data + bytes(size - len(data))
    title, artist, album, _, track = song
    return (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + b"2004"
            + bytes(28) + b"\0" + bytes([track]) + bytes([255]))


def id3v22(song, codec, lyric, cover):
    """An ID3v2.2 tag: Latin-1 frames holding `codec` bytes, or UTF-16 ones when codec is utf-16."""
    encoding = 1 if codec == "utf-16" else 0

    def text(value):
        return bytes([encoding]) + value.encode(codec)

    def frame(ident, data):
        return ident + struct.pack(">I", len(data))[1:] + data

    title, artist, album, album_artist, track = song
    frames = (frame(b"TT2", text(title)) + frame(b"TP1", text(artist)) + frame(b"TAL", text(album))
              + frame(b"TP2", text(album_artist)) + frame(b"TRK", text(str(track))))
    if lyric:
        terminator = b"\0\0" if encoding else b"\0"
        description = b"\xff\xfe" + terminator if encoding else terminator
        frames += frame(b"ULT", bytes([encoding]) + b"chi" + description + lyric.encode(codec))
    if cover:
        frames += frame(b"PIC", b"\0PNG\x03\0" + COVER)
    size = len(frames)
    synchsafe = bytes([(size >> 21) & 0x7f, (size >> 14) & 0x7f, (size >> 7) & 0x7f, size & 0x7f])
    return b"ID3\x02\x00\x00" + synchsafe + frames


def riff_info(path, song, codec):
    title, artist, album, _, track = song

    def sub(ident, value):
        data = value + b"\0"
        return ident + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")

    info = b"INFO" + sub(b"INAM", title.encode(codec)) + sub(b"IART", artist.encode(codec)) \
        + sub(b"IPRD", album.encode(codec)) + sub(b"ITRK", str(track).encode())
    with open(path, "rb") as f:
        data = f.read()
    data += b"LIST" + struct.pack("<I", len(info)) + info
    data = data[:4] + struct.pack("<I", len(data) - 8) + data[8:]
    with open(path, "wb") as f:
        f.write(data)


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    return crc


def fix_ogg_checksums(data):
    out = bytearray(data)
    at = 0
    while at + 27 <= len(out) and out[at:at + 4] == b"OggS":
        segments = out[at + 26]
        length = 27 + segments + sum(out[at + 27:at + 27 + segments])
        out[at + 22:at + 26] = bytes(4)
        out[at + 22:at + 26] = struct.pack("<I", ogg_crc(bytes(out[at:at + length])))
        at += length
    return bytes(out)


def swap_markers(path, swaps):
    """Replaces marker texts of the same byte length by local-encoding bytes where the format
    promised UTF-8 (mutagen writes only valid UTF-8)."""
    with open(path, "rb") as f:
        data = f.read()
    for marker, value in swaps:
        assert data.count(marker) == 1, (path, marker)
        data = data.replace(marker, value)
    if data.startswith(b"OggS"):
        data = fix_ogg_checksums(data)
    with open(path, "wb") as f:
        f.write(data)


def markers_for(song, codec, lyric):
    """Texts to write in place of a song's fields, and the swaps that put the real bytes back."""
    texts = list(song[:4]) + ([lyric] if lyric else [])
    stand_ins, swaps = [], []
    for i, text in enumerate(texts):
        value = text.encode(codec)
        marker = (("QZ%dJ" % i) + "x" * len(value))[:len(value)].encode()
        if len(value) < 4 or value == marker:
            stand_ins.append(text)
            continue
        stand_ins.append(marker.decode())
        swaps.append((marker, value))
    return stand_ins, swaps


# ---------------------------------------------------------------------------------------------
# Writers by format: each takes (path, song texts, track, lyric, cover, gain)


def fill_id3(tags, texts, track, lyric, cover, encoding, gain):
    title, artist, album, album_artist = texts
    tags.add(TIT2(encoding=encoding, text=[title]))
    tags.add(TPE1(encoding=encoding, text=[artist]))
    tags.add(TALB(encoding=encoding, text=[album]))
    tags.add(TPE2(encoding=encoding, text=[album_artist]))
    tags.add(TRCK(encoding=0, text=[str(track)]))
    if lyric:
        tags.add(USLT(encoding=encoding, lang="chi", desc="", text=lyric))
    if cover:
        tags.add(APIC(encoding=0, mime="image/jpeg", type=0, desc="back", data=b"\xff\xd8other"))
        tags.add(APIC(encoding=0, mime="image/png", type=3, desc="", data=COVER))
    if gain:
        tags.add(TXXX(encoding=0, desc="REPLAYGAIN_TRACK_GAIN", text=[GAIN]))


def write_id3v2(path, texts, track, lyric, cover, version, encoding, gain):
    tags = ID3()
    fill_id3(tags, texts, track, lyric, cover, encoding, gain)
    tags.save(path, v2_version=version, v1=0)


def flac_picture():
    picture = Picture()
    picture.type = 3
    picture.mime = "image/png"
    picture.width = picture.height = 8
    picture.depth = 24
    picture.data = COVER
    return picture


def write_vorbis_like(tags, texts, track, lyric, gain, r128=False):
    title, artist, album, album_artist = texts
    tags["TITLE"] = title
    tags["ARTIST"] = artist
    tags["ALBUM"] = album
    tags["ALBUMARTIST"] = album_artist
    tags["TRACKNUMBER"] = str(track)
    if lyric:
        tags["LYRICS"] = lyric
    if gain:
        tags["REPLAYGAIN_TRACK_GAIN"] = GAIN
    if r128:
        tags["R128_TRACK_GAIN"] = R128_GAIN


def write_flac(path, texts, track, lyric, cover, gain):
    f = FLAC(path)
    write_vorbis_like(f, texts, track, lyric, gain)
    if cover:
        f.add_picture(flac_picture())
    f.save()


def write_ogg(kind, path, texts, track, lyric, cover, gain):
    f = kind(path)
    write_vorbis_like(f, texts, track, lyric, gain, r128=kind is OggOpus)
    if cover:
        f["METADATA_BLOCK_PICTURE"] = base64.b64encode(flac_picture().write()).decode()
    f.save()


def write_mp4(path, texts, track, lyric, cover, gain):
    title, artist, album, album_artist = texts
    f = MP4(path)
    f["\xa9nam"] = [title]
    f["\xa9ART"] = [artist]
    f["\xa9alb"] = [album]
    f["aART"] = [album_artist]
    f["trkn"] = [(track, 12)]
    if lyric:
        f["\xa9lyr"] = [lyric]
    if cover:
        f["covr"] = [MP4Cover(COVER, imageformat=MP4Cover.FORMAT_PNG)]
    if gain:
        f["----:com.apple.iTunes:replaygain_track_gain"] = [MP4FreeForm(GAIN.encode())]
    f.save()


def write_asf(path, texts, track, lyric, cover, gain):
    title, artist, album, album_artist = texts
    f = ASF(path)
    f["Title"] = [title]
    f["Author"] = [artist]
    f["WM/AlbumTitle"] = [album]
    f["WM/AlbumArtist"] = [album_artist]
    f["WM/TrackNumber"] = [ASFUnicodeAttribute(str(track))]
    if lyric:
        f["WM/Lyrics"] = [lyric]
    if cover:
        mime = "image/png".encode("utf-16-le") + b"\0\0"
        picture = bytes([3]) + struct.pack("<I", len(COVER)) + mime + b"\0\0" + COVER
        f["WM/Picture"] = [ASFByteArrayAttribute(picture)]
    if gain:
        f["REPLAYGAIN_TRACK_GAIN"] = [GAIN]
    f.save()


def append_bytes(path, data):
    with open(path, "ab") as f:
        f.write(data)


def prepend_bytes(path, data):
    with open(path, "rb") as f:
        audio = f.read()
    with open(path, "wb") as f:
        f.write(data + audio)


def ape_items(song, codec, lyric, cover, gain):
    title, artist, album, album_artist, track = song
    items = [("Title", title.encode(codec), False), ("Artist", artist.encode(codec), False),
             ("Album", album.encode(codec), False), ("Album Artist", album_artist.encode(codec), False),
             ("Track", str(track).encode(), False)]
    if lyric:
        items.append(("Lyrics", lyric.encode(codec), False))
    if cover:
        items.append(("Cover Art (Front)", b"cover.png\0" + COVER, True))
    if gain:
        items.append(("REPLAYGAIN_TRACK_GAIN", GAIN.encode(), False))
    return items


# ---------------------------------------------------------------------------------------------


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    bases = make_bases(out)
    expected = []
    serial = [0]

    def new_file(base, extension, song, variant, lyric, cover, gain=False, r128=False):
        serial[0] += 1
        name = "%03d-%s.%s" % (serial[0], variant, extension)
        path = os.path.join(out, name)
        shutil.copyfile(bases[base], path)
        title, artist, album, album_artist, track = song
        expected.append({"file": name, "variant": variant, "title": title, "artist": artist, "album": album,
                         "albumArtist": album_artist, "track": track, "lyrics": lyric or "", "cover": cover,
                         "trackGainDb": -6.5 if gain else None, "r128TrackGainDb": -2.0 if r128 else None})
        return path

    def extras(i):
        # Every other file carries a lyric, every third a cover, every fourth a gain.
        return (i % 2 == 0, i % 3 == 0, i % 4 == 0)

    unicode_songs = list(enumerate(SONGS))
    legacy = list(enumerate(legacy_songs()))

    for i, song in unicode_songs:
        has_lyric, cover, gain = extras(i)
        lyric = lyric_of(song[0]) if has_lyric else None
        for version, encoding, variant in ((4, 3, "id3v24-utf8"), (4, 2, "id3v24-utf16be"), (3, 1, "id3v23-utf16")):
            path = new_file("mp3", "mp3", song, variant, lyric, cover, gain)
            write_id3v2(path, song[:4], song[4], lyric, cover, version, encoding, gain)
        path = new_file("mp3", "mp3", song, "id3v22-utf16", lyric, cover)
        prepend_bytes(path, id3v22(song, "utf-16", lyric, cover))
        path = new_file("mp3", "mp3", song, "mp3-ape-utf8", lyric, cover, gain)
        append_bytes(path, ape_tag(ape_items(song, "utf-8", lyric, cover, gain)))
        path = new_file("flac", "flac", song, "flac-utf8", lyric, cover, gain)
        write_flac(path, song[:4], song[4], lyric, cover, gain)
        for base, variant in (("aac.m4a", "m4a-aac-utf8"), ("alac.m4a", "m4a-alac-utf8")):
            path = new_file(base, "m4a", song, variant, lyric, cover, gain)
            write_mp4(path, song[:4], song[4], lyric, cover, gain)
        path = new_file("ogg", "ogg", song, "vorbis-utf8", lyric, cover, gain)
        write_ogg(OggVorbis, path, song[:4], song[4], lyric, cover, gain)
        path = new_file("opus", "opus", song, "opus-utf8", lyric, cover, gain, r128=True)
        write_ogg(OggOpus, path, song[:4], song[4], lyric, cover, gain)
        for base in ("ape", "wv"):
            path = new_file(base, base, song, base + "-utf8", lyric, cover, gain)
            append_bytes(path, ape_tag(ape_items(song, "utf-8", lyric, cover, gain)))
        path = new_file("wma", "wma", song, "wma-utf16", lyric, cover, gain)
        write_asf(path, song[:4], song[4], lyric, cover, gain)
        path = new_file("wav", "wav", song, "wav-id3-utf16", lyric, cover)
        wave = WAVE(path)
        wave.add_tags()
        fill_id3(wave.tags, song[:4], song[4], lyric, cover, 1, False)
        wave.save(v2_version=3)
        path = new_file("wav", "wav", song, "wav-info-utf8", None, False)
        expected[-1]["albumArtist"] = ""
        riff_info(path, song, "utf-8")

    for i, (song, codec) in legacy:
        has_lyric, cover, gain = extras(i)
        lyric = lyric_of(song[0]) if has_lyric and encodable(song, codec) else None
        tag = codec.replace("-", "")
        path = new_file("mp3", "mp3", song, "id3v23-latin1-" + tag, lyric, cover, gain)
        write_id3v2(path, [t.encode(codec).decode("latin-1") for t in song[:4]], song[4],
                    lyric.encode(codec).decode("latin-1") if lyric else None, cover, 3, 0, gain)
        path = new_file("mp3", "mp3", song, "id3v22-latin1-" + tag, lyric, cover)
        prepend_bytes(path, id3v22(song, codec, lyric, cover))
        if all(len(t.encode(codec)) <= 30 for t in song[:3]):
            path = new_file("mp3", "mp3", song, "id3v1-" + tag, None, False)
            expected[-1]["albumArtist"] = ""
            append_bytes(path, id3v1(song, codec))
        path = new_file("mp3", "mp3", song, "mp3-ape-" + tag, lyric, cover, gain)
        append_bytes(path, ape_tag(ape_items(song, codec, lyric, cover, gain)))
        for base in ("ape", "wv"):
            path = new_file(base, base, song, "%s-%s" % (base, tag), lyric, cover, gain)
            append_bytes(path, ape_tag(ape_items(song, codec, lyric, cover, gain)))
        path = new_file("wav", "wav", song, "wav-info-" + tag, None, False)
        expected[-1]["albumArtist"] = ""
        riff_info(path, song, codec)
        # Local-encoding bytes where UTF-8 was promised.
        stand_ins, swaps = markers_for(song, codec, lyric)
        stand_in_lyric = stand_ins[4] if lyric else None
        path = new_file("flac", "flac", song, "flac-" + tag, lyric, cover, gain)
        write_flac(path, stand_ins[:4], song[4], stand_in_lyric, cover, gain)
        swap_markers(path, swaps)
        path = new_file("aac.m4a", "m4a", song, "m4a-" + tag, lyric, cover, gain)
        write_mp4(path, stand_ins[:4], song[4], stand_in_lyric, cover, gain)
        swap_markers(path, swaps)
        for kind, base, variant in ((OggVorbis, "ogg", "vorbis-"), (OggOpus, "opus", "opus-")):
            path = new_file(base, base, song, variant + tag, lyric, cover, gain, r128=kind is OggOpus)
            write_ogg(kind, path, stand_ins[:4], song[4], stand_in_lyric, cover, gain)
            swap_markers(path, swaps)

    # Files longer than the bytes a read before the download's end takes from each end.
    song = SONGS[1]
    lyric = lyric_of(song[0])
    path = new_file("long.mp3", "mp3", song, "long-id3v24-utf8", lyric, True)
    write_id3v2(path, song[:4], song[4], lyric, True, 4, 3, False)
    path = new_file("long.mp3", "mp3", song, "long-mp3-ape-gbk", lyric, True)
    append_bytes(path, ape_tag(ape_items(song, "gbk", lyric, True, False)))
    path = new_file("long.m4a", "m4a", song, "long-m4a-utf8", lyric, True)
    write_mp4(path, song[:4], song[4], lyric, True, False)

    for base in bases.values():
        os.remove(base)
    with open(os.path.join(out, "cover.png"), "wb") as f:
        f.write(COVER)
    with open(os.path.join(out, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(expected, f, ensure_ascii=False, indent=0)
    print("%d files in %s" % (len(expected), out))


if __name__ == "__main__":
    main()
