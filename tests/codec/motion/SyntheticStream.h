#pragma once

#include <cstdint>
#include <vector>

// Hand-written MPEG-4 streams: a writer that puts a stream together bit by bit, so that a
// test states every field it codes, and the headers of a small rectangular layer.

class StreamWriter {
public:
    void Bits(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            Bit(((value >> i) & 1u) != 0);
        }
    }
    void Code(const char* bits) {
        for (; *bits != '\0'; ++bits) {
            Bit(*bits == '1');
        }
    }
    void StartCode(uint8_t value) {
        Stuff();
        bytes_.insert(bytes_.end(), {0, 0, 1, value});
    }
    // A zero and then ones up to the next byte boundary.
    void Stuff() {
        if (used_ == 0 && !pending_) {
            return;
        }
        Bit(false);
        while (used_ != 0) {
            Bit(true);
        }
    }
    std::vector<uint8_t> Bytes() {
        Stuff();
        return bytes_;
    }

private:
    void Bit(bool bit) {
        current_ = static_cast<uint8_t>(current_ << 1 | (bit ? 1 : 0));
        pending_ = true;
        if (++used_ == 8) {
            bytes_.push_back(current_);
            used_ = 0;
            current_ = 0;
            pending_ = false;
        }
    }

    std::vector<uint8_t> bytes_;
    uint8_t current_ = 0;
    int used_ = 0;
    bool pending_ = false;
};

// The fields of a video object layer (version 1, no identifier) that tests vary.
struct SyntheticLayer {
    int32_t width = 32;
    int32_t height = 16;
    uint32_t timeIncrementResolution = 25;
    // Bits of vop_time_increment that the resolution implies.
    int timeIncrementBits = 5;
    bool interlaced = false;
    // With complexity estimation: the six flags of its motion compensation set (apm, npm,
    // interpolate_mc_q, forw_back_mc_q, halfpel2, halfpel4), the other sets disabled.
    const char* motionEstimates = nullptr;
    // The bytes of estimates a P-VOP header of this layer then carries.
    int pEstimateBytes = 0;
};

inline void WriteLayer(StreamWriter& w, const SyntheticLayer& layer = {}) {
    w.StartCode(0x20);
    w.Code("0");   // random_accessible_vol
    w.Bits(1, 8);  // video_object_type_indication
    w.Code("0");   // is_object_layer_identifier
    w.Bits(1, 4);  // aspect_ratio_info
    w.Code("0");   // vol_control_parameters
    w.Code("00");  // rectangular
    w.Code("1");   // marker
    w.Bits(layer.timeIncrementResolution, 16);
    w.Code("1");  // marker
    w.Code("0");  // fixed_vop_rate
    w.Code("1");  // marker
    w.Bits(static_cast<uint32_t>(layer.width), 13);
    w.Code("1");  // marker
    w.Bits(static_cast<uint32_t>(layer.height), 13);
    w.Code("1");  // marker
    w.Code(layer.interlaced ? "1" : "0");
    w.Code("1");  // obmc_disable
    w.Code("0");  // sprite_enable
    w.Code("0");  // not_8_bit
    w.Code("0");  // quant_type
    if (layer.motionEstimates == nullptr) {
        w.Code("1");  // complexity_estimation_disable
    } else {
        w.Code("0");
        w.Code("00");  // estimation_method
        w.Code("1");   // shape_complexity_estimation_disable
        w.Code("1");   // texture_complexity_estimation_set_1_disable
        w.Code("1");   // marker
        w.Code("1");   // texture_complexity_estimation_set_2_disable
        w.Code("0");   // motion_compensation_complexity_disable
        w.Code(layer.motionEstimates);
        w.Code("1");  // marker
    }
    w.Code("1");  // resync_marker_disable
    w.Code("0");  // data_partitioned
    w.Code("0");  // scalability
}

// A VOP header up to its macroblocks, at time increment 3 unless given (which must fit
// the layer's bits); quantiser 4.
inline void WriteVopHeader(StreamWriter& w, uint32_t codingType, bool coded,
                           const SyntheticLayer& layer = {}, uint32_t fcode = 1,
                           uint32_t timeIncrement = 3) {
    w.StartCode(0xB6);
    w.Bits(codingType, 2);
    w.Code("0");  // modulo_time_base
    w.Code("1");
    w.Bits(timeIncrement, layer.timeIncrementBits);
    w.Code("1");
    w.Code(coded ? "1" : "0");
    if (!coded) {
        return;
    }
    if (codingType == 1) {
        w.Code("0");  // rounding_type
        for (int i = 0; i < layer.pEstimateBytes; ++i) {
            // Ones, so that a reader that skips one byte too few reads the zero
            // intra_dc_vlc_thr after them as the fcode.
            w.Bits(0xFF, 8);
        }
    }
    w.Code("000");  // intra_dc_vlc_thr
    if (layer.interlaced) {
        w.Code("10");  // top_field_first, alternate_vertical_scan_flag
    }
    w.Bits(4, 5);  // vop_quant
    if (codingType != 0) {
        w.Bits(fcode, 3);  // vop_fcode_forward
    }
}
