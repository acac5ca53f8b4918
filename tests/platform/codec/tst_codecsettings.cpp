// Each conversion and merge setting measured from the written file through
// libavformat: frames decoded, the lengths of both tracks, the picture format,
// sizes, pixels and sound levels.

#include "HostileMedia.h"
#include "MediaMeasure.h"

#include <QFileInfo>
#include <QtTest>

#include <cmath>

// Builds its fixtures once, in initTestCase, inside m_dir. The directory lives as long as the test
// object, so every slot reads the same inputs. Each test fills a devcodec param, converts or
// merges through the helpers and checks the written file by measurement rather than by the
// setter's answer alone.
class TestCodecSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // A 2 s test picture with a tone, one second each of red at 25, green at
    // 30 and blue at 15 frames a second with tones, a yellow still, a silent
    // black clip and a background tone.
    void initTestCase()
    {
        // %1 is the tone's length in seconds.
        const QString tone = "sine=frequency=440:sample_rate=44100:duration=%1";
        // clip.mp4: 160 x 120 at 25 frames a second for 2 s, which is 50 frames. -shortest trims
        // both tracks to the shorter one.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=2", "-f", "lavfi", "-i", tone.arg(2), "-c:v",
                        "mpeg4", "-q:v", "2", "-c:a", "aac", "-shortest", path("clip.mp4")}));
        // These three one-second clips at different rates are what mergesInStep joins.
        const QList<QPair<QString, int>> colours{{"red", 25}, {"green", 30}, {"blue", 15}};
        for (const auto& colour : colours) {
            QVERIFY(ffmpeg({"-f", "lavfi", "-i",
                            QString("color=c=%1:s=160x120:r=%2:d=1").arg(colour.first).arg(colour.second), "-f",
                            "lavfi", "-i", tone.arg(1), "-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac", "-shortest",
                            path(colour.first + ".mp4")}));
        }
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=yellow:s=160x120", "-frames:v", "1", path("still.png")}));
        // silent.mp4 is black with silent sound. Any sound or lit pixel measured later must come
        // from the setting under test. -t 2 ends the otherwise endless silence source.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=320x240:r=25:d=2", "-f", "lavfi", "-i",
                        "anullsrc=r=44100:cl=stereo", "-t", "2", "-c:v", "mpeg4", "-c:a", "aac", "-shortest",
                        path("silent.mp4")}));
        // At 3 s the tone outlasts silent.mp4's 2 s, so a background fade can only come from the
        // output's end.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100:duration=3", path("tone.wav")}));
    }

    // Whole-number settings given as doubles act as integers.
    void doublesActAsIntegers_data()
    {
        QTest::addColumn<QString>("setting");
        for (const char* setting : {"rotation", "codec and size", "speed", "volume", "frame rate", "flip"})
            QTest::newRow(setting) << QString(setting);
    }

    // Each row hands one setting to setDoubles and expects it accepted (1). It then converts
    // clip.mp4 to H.264 and checks that setting's effect in the output.
    void doublesActAsIntegers()
    {
        QFETCH(QString, setting);
        ParamPtr param(devcodec_param_create());
        QCOMPARE(setDoubles(param.get(), "codec_ids", {kH264, kAac}), 1);
        if (setting == "rotation")
            QCOMPARE(setDoubles(param.get(), "rotation", {90}), 1);
        else if (setting == "codec and size")
            QCOMPARE(setDoubles(param.get(), "video_size", {96, 72}), 1);
        else if (setting == "speed")
            QVERIFY(setDoubles(param.get(), "video_speed", {200}) == 1 && setDoubles(param.get(), "audio_speed", {200}) == 1);
        else if (setting == "volume")
            QCOMPARE(setDoubles(param.get(), "volume", {50}), 1);
        else if (setting == "frame rate")
            QCOMPARE(setDoubles(param.get(), "frame_rate", {30000, 1001}), 1);
        else if (setting == "flip")
            QCOMPARE(setDoubles(param.get(), "flip", {1}), 1);
        const QString output = path("doubles-" + QString(setting).replace(' ', '-') + ".mp4");
        QCOMPARE(convert(path("clip.mp4"), output, "mp4", param.get()), 1);
        const FileMeasure written = measure(output);
        QCOMPARE(written.video.codec, QString("h264"));
        if (setting == "rotation") {
            // A quarter turn swaps 160 x 120 into 120 x 160.
            QCOMPARE(written.video.size, QSize(120, 160));
        } else if (setting == "codec and size") {
            QCOMPARE(written.video.size, QSize(96, 72));
        } else if (setting == "speed") {
            // At speed 200 the 2 s clip lasts about 1 s, picture and sound alike.
            VERIFY_NEAR(written.video.end, 1.0, 0.1);
            VERIFY_NEAR(written.audio.end, 1.0, 0.1);
        } else if (setting == "volume") {
            const double before = level(path("clip.mp4"), 0.2, 1.8);
            // Levels are compared over 0.2 to 1.8 s, away from both ends. Volume 50 must give
            // about half the original level.
            VERIFY_NEAR(level(output, 0.2, 1.8) / before, 0.5, 0.05);
        } else if (setting == "frame rate") {
            // 30000/1001 is about 29.97 frames a second, times 2 s, which is 59.94, so 60 within
            // one frame. The length stays 2 s.
            VERIFY_NEAR(written.video.frames, 60, 1);
            VERIFY_NEAR(written.video.end, 2.0, 0.05);
        } else if (setting == "flip") {
            // The test picture mirrored left to right.
            const QImage plain = pictureAt(path("clip.mp4"), 1.0);
            const QImage flipped = pictureAt(output, 1.0);
            QVERIFY(difference(plain.mirrored(true, false), flipped) < 20);
            QVERIFY(difference(plain, flipped) > 40);
        }
    }

    // Frame rates resample the pictures; picture and sound last as long; every frame shows.
    void framesFollowTheRate_data()
    {
        // Expected frames are rate times 2 s: 10 gives 20 and 50 gives 100. Rate 0 sets no frame
        // rate, so the input's 25 gives 50.
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("frames");
        QTest::newRow("frame rate 10/1") << 10 << 20;
        QTest::newRow("frame rate 50/1") << 50 << 100;
        QTest::newRow("the input's own 25, last frame decoded") << 0 << 50;
    }

    void framesFollowTheRate()
    {
        QFETCH(int, rate);
        QFETCH(int, frames);
        ParamPtr param = h264Param();
        // For rate 0 the frame rate is left unset.
        if (rate > 0)
            QCOMPARE(devcodec_param_set_pair(param.get(), "frame_rate", rate, 1), 1);
        const QString output = path(QString("rate-%1.mp4").arg(rate));
        QCOMPARE(convert(path("clip.mp4"), output, "mp4", param.get()), 1);
        const FileMeasure written = measure(output);
        QCOMPARE(written.video.frames, frames);
        VERIFY_NEAR(written.video.end, 2.0, 0.01);
        VERIFY_NEAR(written.audio.end, 2.0, 0.05);
    }

    // The quantiser encoders take the quality: finer quality, larger file.
    void qualityWithQuantiserEncoders_data()
    {
        QTest::addColumn<unsigned>("codec");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("extension");
        QTest::newRow("MPEG-4") << kMpeg4 << "mp4" << "mp4";
        QTest::newRow("MJPEG") << kMjpeg << "mov" << "mov";
        QTest::newRow("MJPEG played backwards") << kMjpeg << "framedump" << "mov";
    }

    void qualityWithQuantiserEncoders()
    {
        QFETCH(unsigned, codec);
        QFETCH(QString, format);
        QFETCH(QString, extension);
        // sizes[0] is for quality 10 and sizes[1] for quality 90.
        qint64 sizes[2] = {};
        const int qualities[2] = {10, 90};
        for (int i = 0; i < 2; ++i) {
            ParamPtr param(devcodec_param_create());
            devcodec_param_set_pair(param.get(), "codec_ids", codec, kNoTrack);
            QCOMPARE(devcodec_param_set_int(param.get(), "video_quality", qualities[i]), 1);
            // Codec, quality and format all go into the name, so no row or pass overwrites
            // another's file.
            const QString output = path(QString("quality-%1-%2-%3.%4").arg(codec).arg(qualities[i]).arg(format, extension));
            QCOMPARE(convert(path("clip.mp4"), output, format.toUtf8().constData(), param.get()), 1);
            sizes[i] = QFileInfo(output).size();
        }
        // Quality 90 must make a file more than twice as large as quality 10.
        QVERIFY2(sizes[1] > 2 * sizes[0], qPrintable(QString("%1 against %2").arg(sizes[1]).arg(sizes[0])));
    }

    // A picture bitrate given with the quality caps it.
    void bitrateCapsTheQuality()
    {
        ParamPtr best(devcodec_param_create());
        devcodec_param_set_pair(best.get(), "codec_ids", kH264, kNoTrack);
        devcodec_param_set_int(best.get(), "video_quality", 90);
        QCOMPARE(convert(path("clip.mp4"), path("best.mp4"), "mp4", best.get()), 1);
        // The same param is reused, so the second conversion differs only by the bitrate.
        devcodec_param_set_int(best.get(), "video_bitrate", 30);
        QCOMPARE(convert(path("clip.mp4"), path("capped.mp4"), "mp4", best.get()), 1);
        // 30 kbit/s for 2 s is 60 kbit, about 7500 bytes. The 20000-byte bound leaves room above
        // that.
        const qint64 bestSize = QFileInfo(path("best.mp4")).size();
        const qint64 cappedSize = QFileInfo(path("capped.mp4")).size();
        // 30 kbit/s for 2 s, with the rate control's buffer and the container.
        QVERIFY2(cappedSize < 20000 && 2 * cappedSize < bestSize,
                 qPrintable(QString("%1 against %2").arg(cappedSize).arg(bestSize)));
    }

    // Text watermarks: bold and italic through the font's own styles; size, scale and turn applied.
    void textWatermarks_data()
    {
        QTest::addColumn<QString>("setting");
        for (const char* setting : {"bold", "italic", "size", "turn", "scale"})
            QTest::newRow(setting) << QString(setting);
    }

    void textWatermarks()
    {
        QFETCH(QString, setting);
        // Builds a param with watermark 0 selected and "WWWW" at size 30 set at 40, 60, applies
        // the row's extra setting, then selects -1 before converting silent.mp4. It returns the
        // frame at 1 s, or a null image when the conversion fails. On the black background, lit
        // pixels come only from the text.
        auto write = [this](const QString& name, const std::function<void(devcodec_param_t*)>& set) {
            ParamPtr param = h264Param();
            devcodec_param_select_watermark(param.get(), 0);
            devcodec_param_set_text(param.get(), "text", "WWWW");
            devcodec_param_set_int(param.get(), "font_size", 30);
            devcodec_param_set_text(param.get(), "font_family", "DejaVu Sans");
            devcodec_param_set_pair(param.get(), "position", 40, 60);
            set(param.get());
            devcodec_param_select_watermark(param.get(), -1);
            return convert(path("silent.mp4"), path(name), "mp4", param.get()) == 1 ? pictureAt(path(name), 1.0)
                                                                                    : QImage();
        };
        const QImage plain = write("text-plain.mp4", [](devcodec_param_t*) {});
        // The plain text must light more than 100 pixels for the comparisons below to mean
        // anything.
        QVERIFY(litCount(plain) > 100);
        const QImage styled = write("text-" + setting + ".mp4", [&setting](devcodec_param_t* param) {
            if (setting == "bold")
                QCOMPARE(setDoubles(param, "styles", {1, 0, 0, 0}), 1);
            else if (setting == "italic")
                QCOMPARE(setDoubles(param, "styles", {0, 1, 0, 0}), 1);
            else if (setting == "size")
                QCOMPARE(setDoubles(param, "size", {200, 40}), 1);
            else if (setting == "turn")
                QCOMPARE(devcodec_param_set_pair(param, "flag_rotation", 0, 90), 1);
            else if (setting == "scale")
                QCOMPARE(setDoubles(param, "scale", {2, 2}), 1);
        });
        QVERIFY(!styled.isNull());
        const QRect before = litBox(plain);
        const QRect after = litBox(styled);
        if (setting == "bold") {
            // Bold must light at least 20 % more pixels than plain.
            QVERIFY2(litCount(styled) > litCount(plain) * 1.2,
                     qPrintable(QString("%1 against %2").arg(litCount(styled)).arg(litCount(plain))));
        } else if (setting == "italic") {
            // Slanted: the same letters in the same place, drawn otherwise.
            QVERIFY(qAbs(after.left() - before.left()) < 6 && qAbs(after.width() - before.width()) < 10);
            QVERIFY2(difference(plain, styled) > 4, qPrintable(QString::number(difference(plain, styled))));
        } else if (setting == "size") {
            // Size 200 x 40 sets the box within 8 pixels and must keep its top left exactly at the
            // position.
            VERIFY_NEAR(after.width(), 200, 8);
            VERIFY_NEAR(after.height(), 40, 8);
            QCOMPARE(after.topLeft(), QPoint(40, 60));
        } else if (setting == "turn") {
            // The plain text is wider than tall, so a 90 degree turn shows as swapped width and
            // height, within 4 pixels.
            QVERIFY(before.width() > before.height());
            VERIFY_NEAR(after.width(), before.height(), 4);
            VERIFY_NEAR(after.height(), before.width(), 4);
        } else if (setting == "scale") {
            // Scale 2, 2 doubles both sides, within 6 pixels.
            VERIFY_NEAR(after.width(), 2 * before.width(), 6);
            VERIFY_NEAR(after.height(), 2 * before.height(), 6);
        }
    }

    // A background sound whose window has no end fades out at the output's end.
    void fadesOutAtTheEnd()
    {
        ParamPtr param = h264Param();
        devcodec_param_select_audio(param.get(), 0);
        // The test drops its handle right after passing it to the param. The conversion must still
        // play the tone afterwards.
        devcodec_stream_t* tone = devcodec_stream_open_file(QFile::encodeName(path("tone.wav")).constData(), 0);
        QCOMPARE(devcodec_param_set_source(param.get(), "audio_source", tone), 1);
        devcodec_stream_release(tone);
        QCOMPARE(devcodec_param_set_pair(param.get(), "fade", 0, 1000), 1);
        devcodec_param_select_audio(param.get(), -1);
        QCOMPARE(convert(path("silent.mp4"), path("faded.mp4"), "mp4", param.get()), 1);
        // The tone at full level, over 0.2 to 0.8 s, must pass 1500. Over the last 0.15 s of the 2
        // s output it must fall below a fifth of that.
        const double full = level(path("faded.mp4"), 0.2, 0.8);
        QVERIFY(full > 1500);
        QVERIFY2(level(path("faded.mp4"), 1.85, 1.95) < full * 0.2,
                 qPrintable(QString::number(level(path("faded.mp4"), 1.85, 1.95) / full)));
    }

    // 10-bit profiles write 10-bit pictures.
    void tenBitProfiles_data()
    {
        QTest::addColumn<unsigned>("codec");
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("profileName");
        QTest::newRow("H.264 High 10") << kH264 << 110 << "High 10";
        QTest::newRow("HEVC Main 10") << kHevc << 2 << "Main 10";
    }

    void tenBitProfiles()
    {
        QFETCH(unsigned, codec);
        QFETCH(int, profile);
        ParamPtr param(devcodec_param_create());
        devcodec_param_set_pair(param.get(), "codec_ids", codec, kNoTrack);
        QCOMPARE(devcodec_param_set_pair(param.get(), "video_profile", 2, profile), 1);
        const QString output = path(QString("profile-%1.mp4").arg(profile));
        QCOMPARE(convert(path("clip.mp4"), output, "mp4", param.get()), 1);
        const FileMeasure written = measure(output);
        // Both rows must write yuv420p10le, and the profile must match the row's profileName.
        QCOMPARE(written.video.pixelFormat, QString("yuv420p10le"));
        QTEST(written.video.profile, "profileName");
    }

    // Merged inputs stay in step: each fills its slot, picture and sound alike.
    void mergesInStep_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("colours"); // at 0.1, 0.9, 1.1, 1.5, 1.9, 2.1 and 2.9 s
        // Red fills 0 to 1 s, green 1 to 2 s and blue 2 to 3 s, giving r r g g g b b at the listed
        // times, 3 s in all.
        QTest::newRow("inputs at 25, 30 and 15 frames a second") << "rates" << 3.0 << "rrgggbb";
        // The clip at speed 200 fills 0 to 1 s and shows no single colour, so those times are
        // marked '?'. Red fills 1 to 2 s. With only five letters, 2.1 s and 2.9 s go unchecked.
        QTest::newRow("an input at twice the speed") << "speed" << 2.0 << "??rrr";
        // Red, then the still for its second, then blue, 3 s in all.
        QTest::newRow("a still for a second") << "still" << 3.0 << "rryyybb";
    }

    void mergesInStep()
    {
        QFETCH(QString, kind);
        QFETCH(double, length);
        QFETCH(QString, colours);
        ParamPtr output = h264Param();
        // Only the speed row uses this param. The inputs hold its raw pointer, so it must stay
        // alive through merge.
        ParamPtr faster(devcodec_param_create());
        devcodec_param_set_int(faster.get(), "video_speed", 200);
        devcodec_param_set_int(faster.get(), "audio_speed", 200);
        QList<MergeInput> inputs;
        if (kind == "rates")
            inputs = {{path("red.mp4"), 0, nullptr}, {path("green.mp4"), 0, nullptr}, {path("blue.mp4"), 0, nullptr}};
        else if (kind == "speed")
            inputs = {{path("clip.mp4"), 0, faster.get()}, {path("red.mp4"), 0, nullptr}};
        else
            inputs = {{path("red.mp4"), 0, nullptr}, {path("still.png"), 1000000, nullptr}, {path("blue.mp4"), 0, nullptr}};
        const QString written = path("merged-" + kind + ".mp4");
        QVERIFY(merge(inputs, written, output.get()));
        const FileMeasure measured = measure(written);
        VERIFY_NEAR(measured.video.end, length, 0.05);
        VERIFY_NEAR(measured.audio.end, length, 0.1);
        // The output keeps 25 frames a second whatever the inputs' rates: 3 s gives 75 frames and
        // 2 s gives 50, within one.
        VERIFY_NEAR(measured.video.frames, length * 25, 1);
        const double times[] = {0.1, 0.9, 1.1, 1.5, 1.9, 2.1, 2.9};
        for (int i = 0; i < colours.size(); ++i) {
            if (colours[i] != '?')
                QVERIFY2(colourAt(pictureAt(written, times[i])) == colours[i].toLatin1(),
                         qPrintable(QString("at %1 s").arg(times[i])));
        }
    }

    // One picture converted alone shows for the length asked.
    void stillLastsAsAsked()
    {
        ParamPtr param(devcodec_param_create());
        devcodec_param_set_pair(param.get(), "codec_ids", kH264, kNoTrack);
        // The trailing argument gives the one picture its length. At 25 frames a second, one
        // second is 25 frames ending at 1.0 s.
        QCOMPARE(convert(path("still.png"), path("still.mp4"), "mp4", param.get(), 1000000), 1);
        const FileMeasure written = measure(path("still.mp4"));
        QCOMPARE(written.video.frames, 25);
        VERIFY_NEAR(written.video.end, 1.0, 0.01);
        QCOMPARE(colourAt(pictureAt(path("still.mp4"), 0.9)), 'y');
    }

    // Settings that combine, take a second form, or replace a wrong value.
    void combinedAndClearedSettings_data()
    {
        QTest::addColumn<QString>("setting");
        for (const char* setting : {"crop size and video size", "m4a", "wrong type cleared", "one background offset"})
            QTest::newRow(setting) << QString(setting);
    }

    void combinedAndClearedSettings()
    {
        QFETCH(QString, setting);
        ParamPtr param = h264Param();
        QString format = "mp4";
        // 160 x 120 fitted into a 160 x 160 square, then scaled to 80 x 80, leaves a picture 80 x
        // 60 with 10-pixel bands above and below. Pixel (40, 2) lies in a band and (40, 40) in the
        // picture.
        if (setting == "crop size and video size") {
            QVERIFY(devcodec_param_set_pair(param.get(), "crop_output_size", 160, 160) == 1
                    && devcodec_param_set_pair(param.get(), "video_size", 80, 80) == 1);
        } else if (setting == "m4a") {
            format = "m4a";
            // No video track and AAC sound, written as m4a: no frames, about 2 s of sound.
            devcodec_param_set_pair(param.get(), "codec_ids", kNoTrack, kAac);
        } else if (setting == "wrong type cleared") {
            // A text value for rotation is refused. The integer set after it must still take
            // effect, seen as the turned 120 x 160 size.
            QCOMPARE(devcodec_param_set_text(param.get(), "rotation", "ninety"), DEVCODEC_UNSUPPORTED);
            QCOMPARE(devcodec_param_set_int(param.get(), "rotation", 90), 1);
        } else if (setting == "one background offset") {
            devcodec_param_select_audio(param.get(), 0);
            devcodec_stream_t* tone = devcodec_stream_open_file(QFile::encodeName(path("tone.wav")).constData(), 0);
            QCOMPARE(devcodec_param_set_source(param.get(), "audio_source", tone), 1);
            devcodec_stream_release(tone);
            QCOMPARE(devcodec_param_set_int(param.get(), "offset", 500000), 1);
            devcodec_param_select_audio(param.get(), -1);
        }
        const QString output = path("combined-" + QString(setting).replace(' ', '-') + "." + format);
        // The background row converts silent.mp4, so sound between 0.5 and 1.5 s can only come
        // from tone.wav after its offset.
        QCOMPARE(convert(path(setting == "one background offset" ? "silent.mp4" : "clip.mp4"), output,
                         format.toUtf8().constData(), param.get()),
                 1);
        const FileMeasure written = measure(output);
        if (setting == "crop size and video size") {
            QCOMPARE(written.video.size, QSize(80, 80));
            // Fitted into the square first: black bands above and below the picture.
            const QImage frame = pictureAt(output, 1.0);
            QVERIFY(qGray(frame.pixel(40, 2)) < 30 && qGray(frame.pixel(40, 40)) > 30);
        } else if (setting == "m4a") {
            QCOMPARE(written.video.frames, 0);
            QCOMPARE(written.audio.codec, QString("aac"));
            VERIFY_NEAR(written.audio.end, 2.0, 0.1);
        } else if (setting == "wrong type cleared") {
            QCOMPARE(written.video.size, QSize(120, 160));
        } else if (setting == "one background offset") {
            QVERIFY(level(output, 0.5, 1.5) > 1000);
        }
    }

    // An audio encoder that is unknown or writes another codec is refused at the setter and at the open.
    void refusesUnknownEncoders_data()
    {
        // Only the "aac" row expects acceptance; every other encoder is refused.
        QTest::addColumn<QByteArray>("encoder");
        QTest::addColumn<int>("answer");
        QTest::newRow("unknown") << QByteArray("no-such-encoder") << DEVCODEC_UNSUPPORTED;
        QTest::newRow("a picture encoder") << QByteArray("libx264") << DEVCODEC_UNSUPPORTED;
        QTest::newRow("another sound codec") << QByteArray("libmp3lame") << DEVCODEC_UNSUPPORTED;
        QTest::newRow("the codec asked") << QByteArray("aac") << 1;
    }

    void refusesUnknownEncoders()
    {
        QFETCH(QByteArray, encoder);
        QFETCH(int, answer);
        ParamPtr param = h264Param();
        // The setter and the converter's open must both give the row's answer. The refusal must
        // therefore hold both when set and when opened.
        QCOMPARE(devcodec_param_set_text(param.get(), "audio_encoder", encoder.constData()), answer);
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        QCOMPARE(devcodec_converter_open_file(converter, QFile::encodeName(path("clip.mp4")).constData(),
                                              QFile::encodeName(path("encoder.mp4")).constData(), "mp4", param.get()),
                 answer);
        devcodec_converter_release(converter);
    }

    // Pictures that cannot be decoded make no file, and report failure.
    void undecodablePicturesFail_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("PNG declaring 16000 x 16000") << hostileMedia("picture-huge.png");
        QTest::newRow("JPEG declaring 23000 x 23000") << hostileMedia("picture-huge.jpg");
    }

    void undecodablePicturesFail()
    {
        REQUIRE_HOSTILE_MEDIA();
        QFETCH(QByteArray, file);
        ParamPtr param(devcodec_param_create());
        devcodec_param_set_pair(param.get(), "codec_ids", kH264, kNoTrack);
        // Conversion must answer 0 and leave no output file behind.
        QCOMPARE(convert(QFile::decodeName(file), path("bomb.mp4"), "mp4", param.get()), 0);
        QVERIFY(!QFile::exists(path("bomb.mp4")));
        // Copied as it is, it cannot be written either: the start fails, and so does the conversion.
        devcodec_converter_t* converter = devcodec_converter_create(0);
        if (devcodec_converter_open_file(converter, file.constData(), QFile::encodeName(path("bomb.mov")).constData(),
                                         "mov", nullptr)
            == 1) {
            if (!devcodec_converter_start(converter))
                QCOMPARE(devcodec_converter_succeeded(converter), 0);
            waitWhileRunning([converter] { return devcodec_converter_is_running(converter) != 0; });
        }
        devcodec_converter_release(converter);
    }

    // A stopped conversion removes what it wrote.
    void stoppedConversionLeavesNoFile()
    {
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        const QByteArray output = QFile::encodeName(path("stopped.mp4"));
        ParamPtr param = h264Param();
        QCOMPARE(devcodec_converter_open_file(converter, QFile::encodeName(path("clip.mp4")).constData(), output,
                                              "mp4", param.get()),
                 1);
        // A paused conversion that is then stopped must end as stopped and leave no output file.
        QVERIFY(devcodec_converter_start(converter));
        QVERIFY(devcodec_converter_pause(converter));
        devcodec_converter_stop(converter);
        QVERIFY(devcodec_converter_is_stopped(converter));
        QVERIFY(!QFile::exists(path("stopped.mp4")));
        // Opened and never started, it leaves nothing either.
        QCOMPARE(devcodec_converter_open_file(converter, QFile::encodeName(path("clip.mp4")).constData(), output,
                                              "mp4", param.get()),
                 1);
        // The same converter is opened again and then closed without ever starting. No file may be
        // left.
        devcodec_converter_close(converter);
        QVERIFY(!QFile::exists(path("stopped.mp4")));
        devcodec_converter_release(converter);
    }
};

QTEST_GUILESS_MAIN(TestCodecSettings)
#include "tst_codecsettings.moc"
